#pragma once
// COnlineSQLWriter: the numbered batch files of one publishing package ("db0001_utf8.sql", ...).
// Each file starts with the connection's SET NAMES line, because the receiver runs every file on
// a connection of its own. A file closes after the statement that takes it past 512 KiB or at an
// explicit break; a statement is never split. Files are written aside and put into place
// together when the writer closes (one sync for all of them, then a rename each): until then the
// folder holds the package of the run before.
//
// Contract: the first failure (a file that cannot be created or written, a statement too long)
// stops the writer: every later call writes nothing and returns false, Error() names the file or
// the statement, and no file of the run is put into place. A file that cannot be put into place
// when the writer closes is named the same way; the files before it are in place, none after it.
// Nothing throws.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/publishing/onlinesql.h"
#include "quendle/text/stream.h"

class COnlineSQLWriter
{
public:
    /// A file closes after the statement that takes it past this many bytes.
    static constexpr uint64_t kFileLimit = 524288;
    /// The longest statement written; a longer one stops the writer.
    static constexpr size_t kStatementLimit = 256000000;

    COnlineSQLWriter();
    ~COnlineSQLWriter();
    COnlineSQLWriter(const COnlineSQLWriter&) = delete;
    COnlineSQLWriter& operator=(const COnlineSQLWriter&) = delete;

    /// Starts file 1 in `folder` (made when missing, one level) with `firstLine` at the top of
    /// every file. False (with Error()) when the first file cannot be created.
    bool Open(const std::wstring& folder, const std::string& firstLine);
    /// The next statement begins a new file (nothing happens before the first statement of a file).
    bool NextFile();
    /// Writes one statement (without line end) whole into the open file.
    bool Statement(const std::string& text);
    /// Statements in order; an empty item is NextFile.
    bool Play(const zcSQLScript& script);
    /// Closes the open file and puts every file of the run into place. False when that failed.
    bool Close();

    bool Failed() const { return !m_sError.empty(); }
    const std::wstring& Error() const { return m_sError; }
    /// Every file of the run, in order (complete once Close returned true).
    const std::vector<std::wstring>& Files() const { return m_asFiles; }
    /// The file name of number n: "db%04d_utf8.sql".
    static std::wstring FileName(int n);
    /// Removes the regular files "db<digits>_utf8.sql" and "db<digits>_utf8.sql.zip" of the folder
    /// whose number is above the last file of this run; returns their names.
    std::vector<std::wstring> RemoveStaleFiles() const;

private:
    bool Fail(const std::wstring& text);
    bool Begin();
    bool CloseFile();

    std::wstring m_sFolder;
    std::string m_sFirstLine;
    std::vector<std::wstring> m_asFiles;
    std::unique_ptr<zcFileOutStream> m_pFile;
    zcFileSet m_Written;  ///< the closed files, waiting to be put into place
    int m_nFile = 0;
    uint64_t m_nBytes = 0;
    bool m_bBreak = false;   ///< the next statement opens a new file
    bool m_bEmpty = true;    ///< the open file holds only its first line
    std::wstring m_sError;
};
