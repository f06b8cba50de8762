#pragma once
// zcCorpusHost: what the corpus program's panels and tools ask of its controller, without
// knowing the shell. The controller is the one host; it is set at start-up and cleared at
// shutdown.
#include <string>
#include <vector>

#include "corpus/base/concordanceline.h"

class CCorpus;
class CText;
class zcWorkGetURL;

class zcCorpusHost
{
public:
    virtual ~zcCorpusHost() = default;
    /// The open corpus; null when there is none.
    virtual CCorpus* GetCurrentCorpus() = 0;
    /// Adds one file (dropped or added by the user, or downloaded from url) to the corpus with its
    /// title, date and source address; null without a corpus or when it is there already.
    virtual CText* AddAFile(const std::wstring& path, const std::wstring& url) = 0;
    /// A finished download of the crawler, added to the corpus as the two flags say.
    virtual void OnURLRetrieved(const zcWorkGetURL& work, bool addToCorpus, bool addAllTypes) = 0;
    /// A command of the configuration panel's text menu on the given texts.
    virtual void DoTextsCommand(unsigned number, const std::vector<CText*>& texts) = 0;
    /// Opens the character tool showing `characters`.
    virtual void OpenCharacterTool(const std::wstring& characters) = 0;
    /// Opens a word-list tab counting the texts (null: every text of the corpus); with nothing to
    /// count the user is told so and no tab opens.
    virtual void OpenWordlistTool(const std::vector<CText*>* texts) = 0;
    /// A command of the results panel's context menu (0 to 13) on the selected lines, in the
    /// panel's order; any other number does nothing.
    virtual void DoSearchResultCommand(unsigned command, const std::vector<zsConcordanceLine>& lines) = 0;
    /// True while a stress test runs.
    virtual bool StressTestIsRunning() const = 0;
    /// Where the stress tester's downloads are saved (inside its own folder); empty when it has none.
    virtual std::wstring StressTestDownloadFolder() const { return {}; }
};

/// The program's host; null before start-up sets it and after shutdown.
zcCorpusHost* zGetCorpusHost();
void zSetCorpusHost(zcCorpusHost* host);
