/*
 * Splits delimited text into records and values and stops at the first error.
 * CSVRecordReader::Next fetches a physical line, checks its characters and feeds it to the
 * splitter, which reports whether the record is complete or a quoted value is still open; in that
 * case the next line goes into the same record. Next clears the values at its start, so a record
 * has to be used before the following one is read. CSVCountRecords runs the same reader over the
 * file just to count.
 */
#include "editor/formats/csvreader.h"

#include <utility>

#include "quendle/text/format.h"

CSVRecordSplitter::CSVRecordSplitter(std::wstring separator, wchar_t qualifier)
    : m_sSeparator(std::move(separator)), m_cQualifier(qualifier)
{
}

void CSVRecordSplitter::Reset()
{
    m_asValues.clear();
    m_sCurrent.clear();
    m_bCurrentQuoted = false;
    m_bInQuote = false;
    m_bStarted = false;
    m_nChars = 0;
}

void CSVRecordSplitter::EndValue()
{
    m_asValues.push_back(std::move(m_sCurrent));
    m_sCurrent.clear();
    m_bCurrentQuoted = false;
}

bool CSVRecordSplitter::FeedLine(std::wstring_view line)
{
    if (m_bStarted) {
        // Only a value left open by the previous line continues here.
        m_sCurrent += L'\n';
        ++m_nChars;
    }
    m_bStarted = true;
    m_nChars += line.size();
    const size_t sepLen = m_sSeparator.size();
    // True at the start of a record, false when the line continues an open quote. A qualifier
    // opens a quoted value only while this holds: in a"b it comes after text and stays an ordinary
    // character.
    bool atValueStart = !m_bInQuote && m_sCurrent.empty() && !m_bCurrentQuoted;
    size_t i = 0;
    while (i < line.size()) {
        const wchar_t c = line[i];
        if (m_bInQuote) {
            if (c == m_cQualifier) {
                // Two qualifiers in a row inside quotes stand for one literal character, so "a
                // ""b""" gives a "b". The pair has to be tested before the closing case, or its
                // first half would end the value.
                if (i + 1 < line.size() && line[i + 1] == m_cQualifier) {
                    m_sCurrent += c;
                    i += 2;
                    continue;
                }
                m_bInQuote = false;
                ++i;
                continue;
            }
            m_sCurrent += c;
            ++i;
            continue;
        }
        // Separators count only outside quotes. Near the end of the line the compared piece can be
        // shorter than the separator and then does not match.
        if (sepLen && line.compare(i, sepLen, m_sSeparator) == 0) {
            EndValue();
            i += sepLen;
            atValueStart = true;
            continue;
        }
        if (atValueStart && m_cQualifier && c == m_cQualifier) {
            m_bInQuote = true;
            m_bCurrentQuoted = true;
            atValueStart = false;
            ++i;
            continue;
        }
        // Text after a closing qualifier is kept as it stands (lenient, like most readers).
        m_sCurrent += c;
        atValueStart = false;
        ++i;
    }
    if (m_bInQuote)
        return false;
    // The line end closes the last value, so with a comma as separator a,b, gives three values,
    // the last one empty.
    EndValue();
    return true;
}

bool CSVSplitRecord(std::wstring_view record, const std::wstring& separator, wchar_t qualifier,
                    std::vector<std::wstring>& values)
{
    CSVRecordSplitter splitter(separator, qualifier);
    bool done = false;
    size_t start = 0;
    while (true) {
        const size_t nl = record.find(L'\n', start);
        const bool last = nl == std::wstring_view::npos;
        done = splitter.FeedLine(record.substr(start, last ? std::wstring_view::npos : nl - start));
        if (last)
            break;
        if (done)
            return false;  // the text holds more than one record
        start = nl + 1;
    }
    values = std::move(splitter.Values());
    return done;
}

CSVRecordReader::CSVRecordReader(zTEXT_HANDLE file, int bomKind, int encoding, const std::wstring& separator,
                                 wchar_t qualifier, bool columnMode)
    : m_Reader(file, bomKind, encoding), m_Splitter(separator, qualifier), m_bColumnMode(columnMode), m_Buf(1u << 16)
{
}

bool CSVRecordReader::ReadPhysicalLine(std::wstring& line)
{
    line.clear();
    m_bLineTooLong = false;
    bool any = false;
    // A line longer than the 65536-character buffer arrives in pieces. Once the limit is reached
    // the remaining pieces are read and dropped, so memory stays bounded and m_nLine still rises
    // by one for the whole line.
    while (m_Reader.ReadLineIntoBuf(m_Buf.data(), m_Buf.size())) {
        any = true;
        if (line.size() < kMaxRecordChars)
            line.append(m_Buf.data(), m_Reader.GetLastLength());
        else
            m_bLineTooLong = true;
        if (!m_Reader.LastLineWasCut())
            break;
    }
    if (any)
        ++m_nLine;
    if (line.size() > kMaxRecordChars)
        m_bLineTooLong = true;
    return any;
}

CSVRecordReader::zeRead CSVRecordReader::Fail(const std::wstring& what, uint64_t line)
{
    m_sError = zStrFormat(L"%ls at line %llu", what.c_str(), (unsigned long long)line);
    return zeRead::Error;
}

CSVRecordReader::zeRead CSVRecordReader::Next()
{
    // An error is final: Fail leaves its text in m_sError, and further calls return Error without
    // reading on.
    if (!m_sError.empty())
        return zeRead::Error;
    m_asValues.clear();
    m_bEmpty = false;
    m_Splitter.Reset();
    std::wstring line;
    bool first = true;
    while (true) {
        if (!ReadPhysicalLine(line)) {
            if (first)
                return zeRead::End;
            return Fail(L"A quoted value is not closed before the end of the file; it starts", m_nStartLine);
        }
        if (first)
            m_nStartLine = m_nLine;
        if (m_bLineTooLong)
            return Fail(zStrFormat(L"A line is longer than %d characters", (int)kMaxRecordChars), m_nLine);
        for (wchar_t c : line) {
            if (c == L'\0')
                return Fail(L"The file holds a NUL character", m_nLine);
            if (c == L'\xFFFD')
                return Fail(L"The file holds bytes that are not valid in its encoding", m_nLine);
        }
        if (!m_bColumnMode) {
            m_bEmpty = line.empty();
            if (!m_bEmpty)
                m_asValues.push_back(std::move(line));
            return zeRead::Record;
        }
        // An empty line is an empty record only where a record would start; inside an open quote
        // it is part of the value and goes to the splitter.
        if (first && line.empty()) {
            m_bEmpty = true;
            return zeRead::Record;
        }
        first = false;
        const bool done = m_Splitter.FeedLine(line);
        // Checked after each line, so a qualifier that is never closed stops the reader once the
        // record passes the limit instead of gathering the rest of the file.
        if (m_Splitter.Size() > kMaxRecordChars)
            return Fail(zStrFormat(L"A record is longer than %d characters; it starts", (int)kMaxRecordChars),
                        m_nStartLine);
        if (done)
            break;
    }
    m_asValues = std::move(m_Splitter.Values());
    return zeRead::Record;
}

CSVFileCount CSVCountRecords(zTEXT_HANDLE file, int bomKind, int encoding, const std::wstring& separator,
                             wchar_t qualifier, bool columnMode)
{
    CSVFileCount count;
    CSVRecordReader reader(file, bomKind, encoding, separator, qualifier, columnMode);
    while (true) {
        switch (reader.Next()) {
        case CSVRecordReader::zeRead::Record:
            if (!reader.IsEmpty())
                ++count.nRecords;
            break;
        case CSVRecordReader::zeRead::End:
            count.bOK = true;
            return count;
        case CSVRecordReader::zeRead::Error:
            count.sError = reader.GetError();
            return count;
        }
    }
}
