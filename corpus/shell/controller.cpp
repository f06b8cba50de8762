/*
 * Runs the corpus program's commands on the corpus it owns and reports through the hooks in
 * m_Windows. InitModel creates the corpus and InitView installs the hooks; until then, and after
 * DoneModel and DoneView, the commands that test for them end quietly. The list commands count
 * into a map, ask for a file and pass both to SaveList, while the character command for chosen
 * texts feeds the character tool. Added files and finished downloads meet in AddAFile.
 */
#include "corpus/shell/controller.h"

#include <ctime>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/filetypes.h"
#include "Shared/http/httpjobs.h"
#include "Shared/text/clipboard.h"
#include "Shared/updatecheck/updatecheck.h"
#include "corpus/base/corpusdocument.h"
#include "corpus/shell/interfaces.h"
#include "corpus/shell/linecommands.h"
#include "corpus/views/resultsmenu.h"
#include "corpus/shell/linkedmode.h"
#include "platform/shellopen.h"
#include "Shared/corpus/text.h"
#include "Shared/corpus/wordlist.h"
#include "corpus/shell/addfile.h"
#include "corpus/views/ngrams.h"
#include "quendle/base/objectlife.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/mime.h"
#include "Shared/textcommands/websearch.h"
#include "corpus/shell/controllerrules.h"
#include "corpus/shell/environmentdump.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"
#include "corpus/shell/corpusmonkey.h"
#include "quendle/base/log.h"

CController::CController()
    : m_pWebsearch(std::make_unique<zcInterfaceWebsearch>()),
      m_pTmpWasFrm(std::make_unique<zcCorpusInterfaceTmpWasFrm>(this))
{
    // The registry is given plain pointers while the members keep ownership, so the destructor has
    // to unregister both before the members are destroyed.
    zcInterfaceRegistry::RegisterNamedInterface("websearch", m_pWebsearch.get());
    zcInterfaceRegistry::RegisterNamedInterface("TmpWasFrm", m_pTmpWasFrm.get());
}

CController::~CController()
{
    zNotifyObjectDestroyed(this);  // a script's value of the controller dies with it
    zcInterfaceRegistry::UnregisterInterface(m_pTmpWasFrm.get());
    zcInterfaceRegistry::UnregisterInterface(m_pWebsearch.get());
    // Only this object's own entry is cleared; another host installed meanwhile stays in place.
    if (zGetCorpusHost() == this)
        zSetCorpusHost(nullptr);
}

void CController::InitModel()
{
    zcLog::LogStr("CController::InitModel");
    m_pCorpus = std::make_unique<CCorpus>(nullptr, 0, L"Corpus", true);
    // No search cache: every tab owns its search (an equal query gets its own), all of them run
    // side by side, and closing one tab never ends or pauses another's.
    m_pCorpus->SetMaxCachedResults(0);
}

void CController::DoneModel()
{
    zcLog::LogStr("CController::DoneModel");
    m_pCorpus.reset();
}

void CController::InitView(zsControllerWindows windows)
{
    zcLog::LogStr("CController::InitView");
    m_Windows = std::move(windows);
}

void CController::DoneView()
{
    zcLog::LogStr("CController::DoneView");
    // Must come before the hooks are dropped, because closing the tool goes through one of them.
    CloseCharacterTool();
    m_Windows = {};
}

CText* CController::AddAFile(const std::wstring& path, const std::wstring& url)
{
    zcLog::LogStr("CController::AddAFile");
    if (!m_pCorpus)
        return nullptr;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const zsAddedFile f = zDescribeAddedFile(path, url, local);
    return m_pCorpus->AddText(f.sPath, f.sTitle, L"", f.bRTL, f.sLanguage, f.sEncoding, f.sDate, f.sDateAdded, f.sURL);
}

void CController::OnURLRetrieved(const zcWorkGetURL& work, bool addToCorpus, bool addAllTypes)
{
    zcLog::LogStr("CController::OnURLRetrieved");
    // Without a corpus the call ends before the log line; with one, a download not meant for the
    // corpus is still logged.
    if (!m_pCorpus)
        return;
    const std::wstring& file = work.m_sSavedFile;
    const std::wstring mime = zGetMIMEType(file);
    moLog(L"OnURLRetrieved:%ls [%ls]", file.c_str(), mime.c_str());
    if (!addToCorpus)
        return;
    // An empty saved-file name stands for a failed download and is tested first, so the type test
    // and AddAFile get a real name.
    if (file.empty())
        moLogVisibleWarning(L"Skipping file: Failed to download file:%ls", work.m_sURL.c_str());
    else if (!addAllTypes && zGetBinaryMimeTypes(file))
        moLogVisibleWarning(L"File was downloaded to disk, but not added to the corpus (non-text filetype or unknown "
                            L"filetype (%ls) (%ls))",
                            mime.c_str(), work.m_sURL.c_str());
    else
        AddAFile(file, work.m_sURL);
}

bool CController::StressTestIsRunning() const
{
    return zCorpusMonkey().IsRunning();
}

std::wstring CController::StressTestDownloadFolder() const
{
    return zCorpusMonkey().DownloadFolder();
}

CCorpus* CController::GetCurrentCorpus()
{
    return m_pCorpus.get();
}

namespace {

// The texts whose readable file has a path.
std::vector<CText*> ReadableTexts(CCorpus& corpus)
{
    std::vector<CText*> texts;
    // Taken before the count is read and held through the walk, since n is not read again.
    zcCorpusLocker lock(corpus);
    for (size_t i = 0, n = corpus.GetNumTexts(); i < n; ++i)
        if (CText* t = corpus.GetText(i); t && !t->GetPlainTextFile().empty())
            texts.push_back(t);
    return texts;
}

}  // namespace

void CController::SaveList(const std::wstring& path, const zWordCountMap& counts)
{
    zWordlist list;
    zWordMapToCountSortedWordSet(counts, list);
    // A list that could not be written is not opened; the failure hook gets the path instead.
    if (!zSaveWordlist(list, path)) {
        if (m_Windows.saveFailed)
            m_Windows.saveFailed(path);
    } else if (m_Windows.openFile) {
        m_Windows.openFile(path);
    }
}

void CController::DoCommand(unsigned number)
{
    moLog("DoCommand(%d)", static_cast<int>(number));
    int n = 0;
    // n receives the number of words and is used only by the word n-gram branch; the other
    // branches do not need it.
    const zeCorpusCommand command = zCorpusFileCommand(number, n);
    // The file question is tested up front as well: without it the counts could not be saved, so
    // no counting starts.
    if (command == zeCorpusCommand::None || !m_pCorpus || m_pCorpus->GetNumTexts() == 0 ||
        !m_Windows.chooseOutputFile)
        return;
    // May stay null; the generators are then handed a null pointer.
    std::unique_ptr<zcProgress> progress = m_Windows.makeProgress ? m_Windows.makeProgress() : nullptr;
    zWordCountMap counts;
    if (command == zeCorpusCommand::SaveCharList) {
        zcLog::LogStr("CController::SaveCharList");
        // Counts before asking, so a failed or empty count ends without the user having been asked
        // for a file.
        if (!zGenerateCharlist(m_pCorpus.get(), counts, nullptr, progress.get()) || counts.empty())
            return;
        // Released before the file question, so the progress object does not outlive the counting
        // it belongs to.
        progress.reset();
        const std::wstring path = m_Windows.chooseOutputFile(L"zdCorpus Character List.txt");
        if (!path.empty())
            SaveList(path, counts);
    } else if (command == zeCorpusCommand::ExportCharBigrams) {
        zcLog::LogStr("CController::ExportCharNGrams");
        // Gathered before the question, so a corpus without readable texts asks for no file here;
        // the word n-gram branch gathers after it and has already asked by then.
        std::vector<CText*> texts = ReadableTexts(*m_pCorpus);
        if (texts.empty())
            return;
        const std::wstring path = m_Windows.chooseOutputFile(L"zdCorpus Character NGrams [2].txt");
        // The order of the tests matters: a cancelled question ends the command before the
        // counting starts.
        if (path.empty() || !zGenerateCharNGrams(std::move(texts), counts, 2, progress.get()) || counts.empty())
            return;
        progress.reset();
        SaveList(path, counts);
    } else {
        zcLog::LogStr("CController::ExportWordNGrams");
        // The number of words goes into the offered name: for three words it is "zdCorpus word
        // NGrams [3].txt".
        const std::wstring path =
            m_Windows.chooseOutputFile(L"zdCorpus word NGrams [" + std::to_wstring(n) + L"].txt");
        if (path.empty())
            return;
        std::vector<zHANDLE> handles;
        for (CText* t : ReadableTexts(*m_pCorpus))
            handles.push_back(t->GetHandle());
        if (handles.empty() ||
            !zGenerateWordNGrams(m_pCorpus.get(), std::move(handles), counts, n, progress.get()) || counts.empty())
            return;
        progress.reset();
        SaveList(path, counts);
    }
}

void CController::DoTextsCommand(unsigned number, const std::vector<CText*>& texts)
{
    if (zCorpusTextsCommand(number) != zeCorpusCommand::CharsOfTexts)
        return;
    std::unique_ptr<zcProgress> progress = m_Windows.makeProgress ? m_Windows.makeProgress() : nullptr;
    zWordCountMap counts;
    // Only a failed count stops here. Unlike the character list in DoCommand, an empty result
    // still goes on to the tool, and no file is involved.
    if (!zGenerateCharlist(m_pCorpus.get(), counts, &texts, progress.get()))
        return;
    progress.reset();
    OpenCharacterTool(zJoinKeysInOrder(counts));
}

void CController::OpenCharacterTool(const std::wstring& characters)
{
    zcLog::LogStr("CController::OpenCharacterTool");
    // Both hooks are needed, since the tool's size is worked out from the frame's width.
    if (!m_Windows.frameWidth || !m_Windows.showCharacterTool)
        return;
    const auto [width, height] = zCharacterToolSize(m_Windows.frameWidth());
    m_Windows.showCharacterTool(width, height, characters);
}

void CController::OpenWordlistTool(const std::vector<CText*>* texts)
{
    zcLog::LogStr("CController::OpenWordlistTool");
    if (m_Windows.openWordlist)
        m_Windows.openWordlist(texts);
}

void CController::CloseCharacterTool()
{
    if (m_Windows.closeCharacterTool)
        m_Windows.closeCharacterTool();
}

void CController::DoSearchResultCommand(unsigned command, const std::vector<zsConcordanceLine>& lines)
{
    zsLineCommandHooks hooks;
    hooks.copy = [](const std::wstring& text) { return zCopyTextToClipboard(text); };
    // The client is looked up at each send, so the connection's present state counts. The notice
    // that linked mode is off is returned in the same way as the result of SendSentences.
    hooks.send = [this](const std::vector<zsConcordanceLine>& sent) -> std::wstring {
        const zcLinkedModeClient* client = zGetLinkedModeClient();
        if (!client)
            return kLinkedModeOffText;
        std::vector<zsCorpusSentence> sentences;
        sentences.reserve(sent.size());
        for (const zsConcordanceLine& line : sent)
            sentences.push_back(zConcordanceSentence(line, m_pCorpus.get()));
        return client->SendSentences(sentences);
    };
    hooks.webSearch = [](const std::wstring& term, zeWebSearchKind kind) { return zWebSearch(term, kind); };
    hooks.open = [](const std::wstring& path) { return zShellExecuteW(path); };
    hooks.tell = [](const std::wstring& text) { moLogVisibleWarningStr(text); };
    hooks.busy = m_Windows.busy;
    zRunLineCommand(command, lines, m_pCorpus.get(), hooks);
}

bool CController::CheckForUpdatesInBrowser()
{
    // The page comes from a setting, so it is checked before the product name and version are
    // added and anything is opened.
    const std::wstring page = zGetUpdatePage();
    // Only a web address leaves the program; the setting could name anything.
    if (!zIsWebAddress(page)) {
        moLog(L"Update page refused (not a web address): %ls", page.c_str());
        return false;
    }
    const std::wstring url = zUpdatePageURL(page, zUpdateCheckProductName(kCorpusMajorVersion), zFromUTF8(kCorpusVersion));
    moLog(L"CController::CheckForUpdatesInBrowser: %ls", url.c_str());
    return zShellExecuteW(url);
}

CCorpusDocument* CController::GetModel()
{
    return zGetCorpusDocument();
}

bool CController::CloseApplication()
{
    // An empty hook gives false without a call, which is also the state after DoneView.
    return m_Windows.closeApplication && m_Windows.closeApplication();
}

CController* zController()
{
    // The cast gives null both when no host is installed and when the installed host is of another
    // class, so callers have one case to test.
    return dynamic_cast<CController*>(zGetCorpusHost());
}
