/*
 * Runs, by number, the context commands that work on selected corpus rows. DoContextMenuCommand
 * looks the number up in the table the constructor fills, remembers the rows and then calls the
 * matching method. Desktop work goes through the hooks: clipboard, spawn and terminal have
 * defaults, while the password question and user messages stay empty until an owner sets them.
 * SetCorpus must come first, since without a corpus the commands do nothing.
 */
#include "corpus/views/configurecommands.h"

#include <algorithm>
#include <mutex>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/text.h"
#include "Shared/text/clipboard.h"
#include "corpus/views/configuremenu.h"
#include "platform/shellopen.h"
#include "quendle/base/environment.h"
#include "quendle/base/log.h"
#include "quendle/text/mime.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

std::vector<CText*> zGetSelectedTexts(const CCorpus& corpus, const std::set<int>& rows)
{
    // The lock covers only the lookup, so the returned pointers are used after it is released.
    std::lock_guard<std::recursive_mutex> lock(corpus.GetMutex());
    std::vector<CText*> texts;
    // A negative row would turn into a huge index in the size_t cast, so it is dropped first.
    for (int row : rows)
        if (row >= 0)
            if (CText* text = corpus.GetText(size_t(row)))
                texts.push_back(text);
    return texts;
}

std::wstring zFindTerminalProgram()
{
    for (const wchar_t* program : {L"x-terminal-emulator", L"xterm"}) {
        const std::wstring path = zAutoSearchForTool(L"", program, true);
        if (!path.empty())
            return path;
    }
    return std::wstring();
}

CCorpusConfigureController::CCorpusConfigureController()
{
    // Captureless lambdas convert to the plain function pointers the map stores; the controller
    // arrives as an argument.
    m_Commands[kCommandPrompt] = [](CCorpusConfigureController& c) { c.CommandPromptHere(); };
    m_Commands[kAddFromClipboard] = [](CCorpusConfigureController& c) { c.AddTextsFromFilenamesOnClipboard(); };
    m_Commands[kCopyURL] = [](CCorpusConfigureController& c) { c.CopyURL(); };
    // An empty text counts as a failed read, so callers need only one test.
    m_Hooks.readClipboard = [](std::wstring& text) {
        text = zCopyTextFromClipboard();
        return !text.empty();
    };
    m_Hooks.writeClipboard = zCopyTextToClipboard;
    m_Hooks.spawn = [](const std::vector<std::string>& argv, const std::string& folder) {
        return zSpawnDetached(argv, folder);
    };
    m_Hooks.findTerminal = zFindTerminalProgram;
}

CCorpusConfigureController::~CCorpusConfigureController()
{
    moLog("CCorpusConfigureController::~CCorpusConfigureController");
}

void CCorpusConfigureController::DoContextMenuCommand(int number, const std::set<int>* rows)
{
    const auto command = m_Commands.find(number);
    if (command == m_Commands.end())
        return;
    // The clear comes before the copy, so rows must not point to m_SelectedRows itself.
    m_SelectedRows.clear();
    if (rows)
        m_SelectedRows = *rows;
    command->second(*this);
}

void CCorpusConfigureController::CommandPromptHere()
{
    moLog("CCorpusConfigureController::CommandPromptHere");
    if (!m_pCorpus)
        return;
    std::vector<std::wstring> folders;
    for (CText* text : zGetSelectedTexts(*m_pCorpus, m_SelectedRows)) {
        std::wstring folder;
        // The linear search keeps first-seen order, which a set would lose: /b, /a, /b gives /b,
        // /a.
        if (zGetTextFolder(text, folder) && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    if (folders.empty())
        return;
    const std::wstring terminal = m_Hooks.findTerminal ? m_Hooks.findTerminal() : std::wstring();
    if (terminal.empty()) {
        if (m_Hooks.tell)
            m_Hooks.tell(L"No terminal program found");
        return;
    }
    // A failed start is logged and the loop goes on with the next folder.
    for (const std::wstring& folder : folders)
        if (!m_Hooks.spawn || !m_Hooks.spawn({zToUTF8(terminal)}, zToUTF8(folder)))
            moLogError(L"CommandPromptHere: could not start %ls in %ls", terminal.c_str(), folder.c_str());
}

void CCorpusConfigureController::AddTextsFromFilenamesOnClipboard()
{
    moLog("CCorpusConfigureController::AddTextsFromFilenamesOnClipboard");
    std::wstring clip;
    if (!m_pCorpus || !m_Hooks.readClipboard || !m_Hooks.readClipboard(clip))
        return;
    std::wstring password;
    // Kept apart from the password, so a cancelled question, which also gives an empty password,
    // is not asked again for the next encrypted file.
    bool asked = false;
    size_t wrong = 0;
    std::lock_guard<std::recursive_mutex> lock(m_pCorpus->GetMutex());
    for (const std::wstring& piece : zSplitClipboardNames(clip)) {
        // Relative names are read as stored names are: from the program folder.
        const std::wstring name = zGetFullPathFromAppPath(piece);
        if (!zFileExists(name))
            continue;
        if (zGetMIMEType(name) == zMIME_ENCRYPTED_TEXT) {
            if (!asked) {
                asked = true;
                password = m_Hooks.askPassword ? m_Hooks.askPassword() : std::wstring();
            }
            if (password.empty())
                continue;
            // Tested before AddText, so a misfit keeps the file out; misfits are counted and
            // reported in one message after the loop.
            if (!zEncryptedTextPasswordFits(name, password)) {
                ++wrong;
                continue;
            }
        }
        // Unencrypted files in the same batch get an empty password, even after one was typed.
        m_pCorpus->AddText(name, L"", zGetMIMEType(name) == zMIME_ENCRYPTED_TEXT ? password : L"", false);
    }
    if (wrong && m_Hooks.tell)
        m_Hooks.tell(L"Invalid Password");
}

void CCorpusConfigureController::CopyURL()
{
    if (!m_pCorpus)
        return;
    const std::wstring urls = zSelectedURLsText(*m_pCorpus, m_SelectedRows);
    if (!urls.empty() && m_Hooks.writeClipboard)
        m_Hooks.writeClipboard(urls);
}
