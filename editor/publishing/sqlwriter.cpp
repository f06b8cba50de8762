/*
 * Statements pass through one open file at a time: Begin creates it, Statement fills it, and
 * CloseFile hands it to m_Written, which holds the closed files until Close commits the whole set.
 * The order is Open, then Statement, NextFile or Play, then Close; RemoveStaleFiles belongs after
 * a successful Close. The error text doubles as the stop flag, since Failed() only tests whether
 * it is empty.
 */
#include "editor/publishing/sqlwriter.h"

#include <filesystem>
#include <regex>

#include "quendle/base/log.h"
#include "quendle/text/format.h"
#include "quendle/text/path.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"

COnlineSQLWriter::COnlineSQLWriter() = default;
COnlineSQLWriter::~COnlineSQLWriter() = default;

std::wstring COnlineSQLWriter::FileName(int n) { return zStrFormat(L"db%04d_utf8.sql", n); }

// Keeps only the first error text, so a later failure cannot hide the cause. It returns false so
// that callers can fail and return in one statement.
bool COnlineSQLWriter::Fail(const std::wstring& text)
{
    if (m_sError.empty())
        m_sError = text;
    m_pFile.reset();     // the file written aside is discarded,
    m_Written.Discard();  // and so is every file of the run not yet in place
    return false;
}

bool COnlineSQLWriter::Open(const std::wstring& folder, const std::string& firstLine)
{
    // Clearing the error and the pending set as well lets one writer be opened again after a
    // failed run.
    m_pFile.reset();
    m_Written.Discard();
    m_asFiles.clear();
    m_sError.clear();
    m_nFile = 0;
    m_sFolder = folder;
    m_sFirstLine = firstLine;
    if (!zFolderExists(m_sFolder))
        zMkdir(m_sFolder);
    zStrPathAddBackslash(m_sFolder);
    if (!zFolderExists(m_sFolder))
        return Fail(L"The output folder " + folder + L" does not exist and could not be made.");
    return Begin();
}

bool COnlineSQLWriter::Begin()
{
    ++m_nFile;
    const std::wstring path = m_sFolder + FileName(m_nFile);
    // Listed before the file is opened, because the write errors in CloseFile and Statement take
    // the name from the last entry.
    m_asFiles.push_back(path);
    m_pFile = std::make_unique<zcFileOutStream>(path);
    m_nBytes = 0;
    m_bBreak = false;
    m_bEmpty = true;
    if (!m_pFile->IsOpened())
        return Fail(L"The batch file " + path + L" could not be created.");
    const std::string line = m_sFirstLine + "\n";
    if (!m_sFirstLine.empty() && m_pFile->Write(line.data(), line.size()) != line.size())
        return Fail(L"The batch file " + path + L" could not be written.");
    return true;
}

bool COnlineSQLWriter::CloseFile()
{
    if (!m_pFile)
        return true;
    const bool ok = m_pFile->CommitInto(m_Written);
    m_pFile.reset();
    if (!ok)
        return Fail(L"The batch file " + m_asFiles.back() + L" could not be written.");
    return true;
}

bool COnlineSQLWriter::Close()
{
    if (Failed() || !CloseFile())
        return false;
    if (!m_Written.Commit())
        return Fail(L"The batch file " + zFromUTF8(m_Written.FailedTarget()) + L" could not be put into place.");
    return true;
}

// Only sets a flag, so a break after the last statement leaves no extra file behind.
bool COnlineSQLWriter::NextFile()
{
    if (Failed() || !m_pFile)
        return false;
    m_bBreak = true;
    return true;
}

bool COnlineSQLWriter::Statement(const std::string& text)
{
    if (Failed() || !m_pFile)
        return false;
    if (text.size() >= kStatementLimit)
        return Fail(zStrFormat(L"A statement of %zu bytes is longer than a batch file may hold (%zu bytes).",
                               text.size(), kStatementLimit));
    // The size is tested before the write and counts statement text only. After statements of
    // 300000 and 224288 bytes the count is exactly 524288, so a third still joins them; the fourth
    // starts a new file.
    if ((m_bBreak && !m_bEmpty) || m_nBytes > kFileLimit) {
        if (!CloseFile() || !Begin())
            return false;
    }
    // Also drops a break requested while the file was empty; kept, it would split after this
    // statement.
    m_bBreak = false;
    if (m_pFile->Write(text.data(), text.size()) != text.size() || m_pFile->Write("\n", 1) != 1)
        return Fail(L"The batch file " + m_asFiles.back() + L" could not be written.");
    m_nBytes += text.size();
    m_bEmpty = false;
    return true;
}

bool COnlineSQLWriter::Play(const zcSQLScript& script)
{
    for (const std::string& s : script)
        if (!(s.empty() ? NextFile() : Statement(s)))
            return false;
    return true;
}

// Relies on m_nFile being the finished run's last number: after 3 files, db0004_utf8.sql goes and
// db0003_utf8.sql.zip stays. After a failed run it could delete files of the earlier package.
std::vector<std::wstring> COnlineSQLWriter::RemoveStaleFiles() const
{
    namespace fs = std::filesystem;
    std::vector<std::wstring> removed;
    static const std::regex name("db([0-9]+)_utf8\\.sql(\\.zip)?");
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(zToUTF8(m_sFolder)), ec), end; !ec && it != end; it.increment(ec)) {
        std::smatch m;
        const std::string file = it->path().filename().string();
        if (!std::regex_match(file, m, name) || !it->is_regular_file(ec))
            continue;
        // A number too long for an int is above any run's.
        const std::string digits = m[1].str();
        // The length test comes first because std::stol throws on a number out of range.
        if (digits.size() < 10 && std::stol(digits) <= m_nFile)
            continue;
        std::error_code rm;
        if (fs::remove(it->path(), rm)) {
            removed.push_back(zFromUTF8(file));
            moLog("Online export: removed the batch file %s of an earlier, longer run", file.c_str());
        }
    }
    return removed;
}
