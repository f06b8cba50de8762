#pragma once
// CController: the corpus program's controller. It owns the corpus, carries the commands on the
// corpus as a whole and opens the character tool; what it shows goes through the window hooks
// the program installs, so the rules run without windows.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "corpus/base/corpushost.h"

class CCorpusDocument;
class CText;
class zcCorpusInterfaceTmpWasFrm;
class zcInterfaceWebsearch;
class zcProgress;
class zcWorkGetURL;

/// The window side of the controller; every member may be empty (then nothing is shown).
struct zsControllerWindows
{
    /// Tells the user that a command is not available in this version.
    std::function<void(const std::wstring& command)> notAvailable;
    /// The main frame's width; empty while there is no frame.
    std::function<int()> frameWidth;
    /// Replaces the open character tool with a new one of that size showing the characters.
    std::function<void(int width, int height, const std::wstring& characters)> showCharacterTool;
    /// Closes the open character tool, if any.
    std::function<void()> closeCharacterTool;
    /// Opens a word-list tab for the texts (null: all).
    std::function<void(const std::vector<CText*>* texts)> openWordlist;
    /// Shows or hides the busy cursor.
    std::function<void(bool on)> busy;
    /// Asks for the file a list is written to, offering the default name; "" when cancelled.
    std::function<std::wstring(const std::wstring& defaultName)> chooseOutputFile;
    /// A progress display for a list generator (null: none shown).
    std::function<std::unique_ptr<zcProgress>()> makeProgress;
    /// Opens a written list with the system's program for it.
    std::function<void(const std::wstring& path)> openFile;
    /// Tells the user that the list could not be written there.
    std::function<void(const std::wstring& path)> saveFailed;
    /// Closes the main frame with a close that cannot be vetoed; true when there was a frame.
    std::function<bool()> closeApplication;
};

class CController : public zcCorpusHost
{
public:
    /// Registers the "websearch" and "TmpWasFrm" interfaces the text commands call; the destructor
    /// removes them.
    CController();
    ~CController() override;

    /// Creates the corpus ("Corpus", no document) with search-cache eviction off.
    void InitModel();
    /// Releases the corpus.
    void DoneModel();
    /// Connects the window side (the main frame is up); DoneView disconnects it.
    void InitView(zsControllerWindows windows);
    void DoneView();

    /// A File-menu command: 14 the character list, 15 character bigrams, 16 to 19 word n-grams of
    /// 2 to 5 words; any other number does nothing. Each counts the readable texts (a text that
    /// needs conversion once its converted copy exists), asks for the output file (the character
    /// list after counting, the others before) and writes a non-empty list there as a word list
    /// (Shared/corpus/wordlist.h), then opens it. No corpus, no texts, a cancel or an empty
    /// result end it silently; only a failed write is told.
    void DoCommand(unsigned number);
    void CloseCharacterTool();

    /// Adds one file to the corpus with what zDescribeAddedFile finds (title, date, encoding,
    /// language, the time added, the address it came from: url, else a page's canonical one).
    /// Null without a corpus or when the corpus holds a text of that stored name.
    CText* AddAFile(const std::wstring& path, const std::wstring& url) override;
    /// A finished crawler download: with addToCorpus its saved file is added (AddAFile with the
    /// requested address), unless the download failed or, without addAllTypes, the file is of a
    /// binary type; both are told as visible warnings.
    void OnURLRetrieved(const zcWorkGetURL& work, bool addToCorpus, bool addAllTypes) override;

    CCorpus* GetCurrentCorpus() override;
    void DoTextsCommand(unsigned number, const std::vector<CText*>& texts) override;
    void OpenCharacterTool(const std::wstring& characters) override;
    void OpenWordlistTool(const std::vector<CText*>* texts) override;
    /// The results panel's line commands (linecommands.h); command 4 sends through the linked-mode
    /// connection and, without one, says that linked mode is off. Messages are visible warnings.
    void DoSearchResultCommand(unsigned command, const std::vector<zsConcordanceLine>& lines) override;
    bool StressTestIsRunning() const override;
    std::wstring StressTestDownloadFolder() const override;

    /// The corpus document (the program's one, zGetCorpusDocument).
    CCorpusDocument* GetModel();
    /// Opens the maker's update page in the web browser, naming this program and its version
    /// (zUpdatePageURL over the "/CheckIfNewVersion" "UpdatePage" setting). False, with nothing
    /// opened, when the setting is not a web address or the browser cannot be started.
    bool CheckForUpdatesInBrowser();
    /// Closes the main frame as a close that cannot be vetoed does and returns true; false (and
    /// nothing closed) while no frame is connected.
    bool CloseApplication();

private:
    void SaveList(const std::wstring& path, const std::unordered_map<std::wstring, uint64_t>& counts);

    std::unique_ptr<CCorpus> m_pCorpus;
    std::unique_ptr<zcInterfaceWebsearch> m_pWebsearch;
    std::unique_ptr<zcCorpusInterfaceTmpWasFrm> m_pTmpWasFrm;
    zsControllerWindows m_Windows;
};

/// The program's controller (the installed corpus host); null before start-up made it and after
/// shutdown.
CController* zController();
