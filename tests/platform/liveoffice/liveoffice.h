#pragma once
// Test helper: a headless LibreOffice of the test's own (a unique pipe name, a private copy of the
// build's profile, ended by its PID) and a Python UNO driver that loads hidden documents into it,
// places the cursor or the active cell and reads the documents back.
//
// The profile comes from ZD_OFFICE_PROFILE (made once per build by the CTest fixture
// zd_office_profile); the driver script from the source tree.
#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class zcChildProcess;

namespace zdtest {

/// The socket files under the temporary folder ("OSL_PIPE_<uid>_...") that the process `pid` holds
/// open; empty when it runs no more.
std::vector<std::string> zOfficeSocketPaths(pid_t pid);

class CLiveOffice
{
public:
    CLiveOffice();
    ~CLiveOffice();

    /// Starts LibreOffice and the driver, and waits until the driver is connected. False with
    /// `error` set when it cannot.
    bool Start(std::string& error);
    /// Ends LibreOffice (SIGKILL to its PID) and the driver; removes the profile copy and the
    /// socket files LibreOffice made.
    void Stop();
    /// Ends LibreOffice only (for the cases of an office that went away), removing its socket files.
    void KillOffice();
    /// Ends LibreOffice and the driver if they run and starts both again on the same pipe.
    bool Restart(std::string& error);

    const std::wstring& Pipe() const { return m_sPipe; }
    pid_t OfficePid() const;

    /// A new hidden Writer document of `text` ("\n" between paragraphs), the cursor `cursor`
    /// characters from its start with `select` characters selected after it.
    bool Writer(const std::wstring& text, int cursor, int select = 0);
    /// Moves the cursor of the open Writer document: `cursor` characters from the start of its
    /// body, `select` characters selected after it.
    bool Place(int cursor, int select = 0);
    /// Puts `text` into the open Writer document's body `at` characters from its start (-1: at
    /// its end), the cursor left on its character.
    bool Insert(const std::wstring& text, int at = -1);
    /// Appends a one-cell table of `text` to the open Writer document and moves its cursor into
    /// the cell, `cursor` characters from the cell's start.
    bool TableCell(const std::wstring& text, int cursor);
    /// The Writer document's whole text ("\n" between paragraphs).
    std::wstring WriterText();
    /// A new hidden Calc document with the cells set and `active` the selected cell.
    bool Calc(const std::map<std::string, std::wstring>& cells, const std::string& active);
    /// A cell's text in the Calc document; `type` receives its content type ("TEXT", "VALUE", "FORMULA", "EMPTY").
    std::wstring Cell(const std::string& name, std::wstring* type = nullptr);
    /// Closes every document.
    bool CloseAll();

private:
    bool Launch(std::string& error);
    bool Ask(const std::string& request, std::wstring* text = nullptr, std::wstring* type = nullptr);

    std::unique_ptr<zcChildProcess> m_pOffice;
    std::unique_ptr<zcChildProcess> m_pDriver;
    std::wstring m_sPipe;
    std::string m_sProfile;
};

}  // namespace zdtest
