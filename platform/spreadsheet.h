#pragma once
// Reading spreadsheet workbooks into CSV text: .xlsx (Office Open XML: its zip container through
// libzip, the workbook, relationships, shared strings, styles and sheets through a hardened
// Xerces-C SAX reader) and .xls (BIFF8, through FreeXL).
//
// Contract: a workbook is untrusted input. It is read whole or not at all: a file that is not a
// workbook, a truncated container, malformed XML, a shared string index that does not exist, a
// part larger than kMaxPartBytes uncompressed or a used range of more than kMaxCells cells gives
// false with the reason, and the output then holds nothing of it. No external entity, DTD or
// network resource is ever loaded. The .xls reader (FreeXL, which reads damaged files out of
// bounds) runs in a child process, so its faults refuse the workbook instead of ending the
// program. Nothing here throws or shows a window.
//
// Output: every sheet in workbook order, each row of its used range (from its first used row
// and column to its last) one CSV record, the sheets one after the other with nothing between;
// every cell of the range written, empty ones as empty values, each through zEscapeCSVString
// with ",". Numbers in shortest round-trip form (7 → "7", 3.5 → "3.5"); cells with a date style
// as "YYYY-MM-DD HH:MM:SS" (.xls: as FreeXL gives them); booleans as "TRUE"/"FALSE"; formulas
// by their cached value.
//
// Live spreadsheet: an object also reaches the spreadsheet the user runs (LibreOffice Calc, through
// the office bridge, see officebridge.h): Init, then, when IsReady, GetActiveCellValue or
// InsertText, then Done. Nothing is started; the active cell is the Calc document's selection
// when that is one cell. Texts are set as plain text (never as formulas), replacing the value.
#include <cstdint>
#include <string>

#include "platform/officebridge.h"

class zcControlExcel
{
public:
    /// `pipe`: the preference "/MSWordIntegration" "OfficeConnection"; `bridge`: the program's
    /// bridge unless a test gives its own.
    explicit zcControlExcel(std::wstring pipe = ZD_OFFICE_CONNECTION_DEFAULT, zcOfficeBridge* bridge = nullptr);

    /// Reaches the running spreadsheet: ready when a Calc document answers (whatever its
    /// selection) within `limitMs` (0: the bridge's reading limit; a command the user chose may
    /// allow the insert limit, as the bridge's first connection takes longer). The result is the
    /// ready state.
    bool Init(int limitMs = 0);
    bool IsReady() const { return m_bReady; }
    /// Why the last operation (or Init) did not succeed; zOFFICE_DONE after a success.
    zeOfficeOutcome GetLastOutcome() const { return m_eLast; }
    /// The active cell's text; false (value untouched) when not ready or no single cell is active.
    bool GetActiveCellValue(std::wstring& value);
    /// Sets the active cell's text; false when not ready or no single cell is active.
    bool InsertText(const std::wstring& text);
    /// Ends the use: later calls return false until Init again.
    void Done() { m_bReady = false; }

    static constexpr uint64_t kMaxPartBytes = 256ull << 20;
    static constexpr uint64_t kMaxCells = 20ull << 20;

    /// Converts the workbook into CSV text (UTF-8, records ended by "\n"). False with `error` set
    /// when the workbook cannot be read in full; `csv` is then empty.
    static bool ConvertToCSV(const std::wstring& workbook, std::string& csv, std::wstring& error);
    /// The same from the bytes of an .xlsx file (for callers that hold it, and the fuzz target).
    static bool ConvertXLSXBytesToCSV(const std::string& bytes, std::string& csv, std::wstring& error);

private:
    zcOfficeBridge& Bridge() { return m_pBridge ? *m_pBridge : zGetOfficeBridge(); }

    std::wstring m_sPipe;
    zcOfficeBridge* m_pBridge;
    bool m_bReady = false;
    zeOfficeOutcome m_eLast = zOFFICE_NOBRIDGE;
};

/// Shortest text that reads back as the same double ("7", "3.5", "1e-07").
std::string zFormatSpreadsheetNumber(double value);
/// A spreadsheet date serial (days since 1899-12-30 in the 1900 system, whose day 60 is the
/// non-existent 1900-02-29; since 1904-01-01 with `date1904`) as "YYYY-MM-DD HH:MM:SS", rounded
/// to the second; empty for serials outside years 1900..9999.
std::string zFormatSpreadsheetDate(double serial, bool date1904);
