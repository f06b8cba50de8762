#pragma once
// Reading the records of a delimited text file for the CSV import (RFC 4180 on the reading side):
// a value that starts with the qualifier runs to the closing qualifier and may hold the separator,
// doubled qualifiers (one literal qualifier) and line breaks, so a record can span several
// physical lines. A separator of several characters is one delimiter; empty values keep their
// position; blanks around a value belong to it, quoted or not. Without a qualifier nothing is
// quoted. In word-list mode every physical line is one record whose only value is the whole line.
//
// Contract: input is untrusted. A record never grows beyond kMaxRecordChars; a NUL character, a
// character the decoder could not read (U+FFFD), an over-long record or a quote still open at the
// end of the file stops the reader with an error that names the physical line. Nothing here throws.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quendle/text/textfile.h"

/// Splits records fed to it line by line.
class CSVRecordSplitter
{
public:
    CSVRecordSplitter(std::wstring separator, wchar_t qualifier);
    /// Starts a new record.
    void Reset();
    /// Feeds the next physical line of the record (without its line end). True when the record is
    /// complete; false while a quoted value is still open (the next line continues it after a "\n").
    bool FeedLine(std::wstring_view line);
    /// The values of the record so far.
    std::vector<std::wstring>& Values() { return m_asValues; }
    bool InQuote() const { return m_bInQuote; }
    /// Characters held for the record so far.
    size_t Size() const { return m_nChars; }

private:
    void EndValue();
    std::wstring m_sSeparator;
    wchar_t m_cQualifier;
    std::vector<std::wstring> m_asValues;
    std::wstring m_sCurrent;
    bool m_bCurrentQuoted = false;
    bool m_bInQuote = false;
    bool m_bStarted = false;
    size_t m_nChars = 0;
};

/// Splits one record's text (line breaks inside quoted values allowed) into its values. False when
/// a quoted value is left open.
bool CSVSplitRecord(std::wstring_view record, const std::wstring& separator, wchar_t qualifier,
                    std::vector<std::wstring>& values);

/// Reads records from an open text handle.
class CSVRecordReader
{
public:
    static constexpr size_t kMaxRecordChars = 16u << 20;

    enum class zeRead
    {
        Record,
        End,
        Error,
    };

    /// `columnMode` false: word-list mode (lines, no splitting). The handle stays the caller's.
    CSVRecordReader(zTEXT_HANDLE file, int bomKind, int encoding, const std::wstring& separator, wchar_t qualifier,
                    bool columnMode);
    /// The next record: its values in Values().
    zeRead Next();
    const std::vector<std::wstring>& Values() const { return m_asValues; }
    /// True when the record was an empty line (Values() then holds nothing).
    bool IsEmpty() const { return m_bEmpty; }
    /// Physical line (1-based) where the last record started.
    uint64_t GetStartLine() const { return m_nStartLine; }
    /// Why the reader stopped with zeRead::Error.
    const std::wstring& GetError() const { return m_sError; }

private:
    bool ReadPhysicalLine(std::wstring& line);
    zeRead Fail(const std::wstring& what, uint64_t line);
    zcTextFileLineReader m_Reader;
    CSVRecordSplitter m_Splitter;
    bool m_bColumnMode;
    std::vector<std::wstring> m_asValues;
    bool m_bEmpty = false;
    bool m_bLineTooLong = false;
    uint64_t m_nLine = 0;
    uint64_t m_nStartLine = 0;
    std::wstring m_sError;
    std::vector<wchar_t> m_Buf;
};

/// What the counting pass found: the number of non-empty records, or why the file is refused.
struct CSVFileCount
{
    bool bOK = false;
    uint64_t nRecords = 0;
    std::wstring sError;
};
/// Reads the whole file once (from the current position) and counts its non-empty records.
CSVFileCount CSVCountRecords(zTEXT_HANDLE file, int bomKind, int encoding, const std::wstring& separator,
                             wchar_t qualifier, bool columnMode);
