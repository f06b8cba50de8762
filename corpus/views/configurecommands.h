#pragma once
// CCorpusConfigureController: the texts list's small command controller. It runs the context
// commands that act on the selected rows (a terminal in each text's folder, adding the files named
// on the clipboard, copying the texts' source addresses) and knows nothing of windows: what it
// needs of the desktop comes through its hooks, which the panel fills.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class CCorpus;
class CText;

/// The texts of the rows in ascending order, collected under the corpus lock; rows without a text
/// are skipped.
std::vector<CText*> zGetSelectedTexts(const CCorpus& corpus, const std::set<int>& rows);

/// The desktop's terminal program: "x-terminal-emulator", else "xterm", found on PATH; "" when
/// there is none.
std::wstring zFindTerminalProgram();

class CCorpusConfigureController
{
public:
    /// Command numbers (the panel's menu ids 9109 to 9112 minus 9109); 3 has no command.
    enum { kCommandPrompt = 0, kAddFromClipboard = 1, kCopyURL = 2 };

    /// What the commands ask of the desktop; an empty hook makes its part do nothing.
    struct zsHooks
    {
        /// The clipboard's text; false when it holds none. zCopyTextFromClipboard unless replaced.
        std::function<bool(std::wstring& text)> readClipboard;
        /// Puts text on the clipboard; zCopyTextToClipboard unless replaced.
        std::function<bool(const std::wstring& text)> writeClipboard;
        /// The password for the encrypted files among the clipboard's names, asked at most once
        /// per command; "" leaves them out.
        std::function<std::wstring()> askPassword;
        /// Tells the user one message.
        std::function<void(const std::wstring& message)> tell;
        /// Starts a program (argument vector) in a folder; zSpawnDetached unless replaced.
        std::function<bool(const std::vector<std::string>& argv, const std::string& folder)> spawn;
        /// The terminal program; zFindTerminalProgram unless replaced.
        std::function<std::wstring()> findTerminal;
    };

    /// Registers the three commands.
    CCorpusConfigureController();
    virtual ~CCorpusConfigureController();

    /// The corpus the rows index (not owned; null: the commands do nothing).
    void SetCorpus(CCorpus* corpus) { m_pCorpus = corpus; }
    zsHooks& GetHooks() { return m_Hooks; }

    /// Runs a registered command on the rows (null: none); the rows replace the remembered ones.
    /// An unregistered number does nothing and keeps the remembered rows.
    void DoContextMenuCommand(int number, const std::set<int>* rows);
    const std::set<int>& GetSelectedRows() const { return m_SelectedRows; }

    /// One terminal in each distinct folder of the selected texts, in row order; "No terminal
    /// program found" when there is none.
    void CommandPromptHere();
    /// Adds each existing file named on the clipboard (see zSplitClipboardNames) that the corpus
    /// does not hold yet; encrypted files only with the password asked once, and only when it fits.
    void AddTextsFromFilenamesOnClipboard();
    /// The selected texts' non-empty source addresses in row order, joined by "\r\n", onto the
    /// clipboard; the clipboard is left alone when there is none.
    void CopyURL();

private:
    std::set<int> m_SelectedRows;
    std::map<int, void (*)(CCorpusConfigureController&)> m_Commands;
    CCorpus* m_pCorpus = nullptr;
    zsHooks m_Hooks;
};
