/*
 * Keeps a corpus's texts and the lookups beside them: the list gives the order, and the stored
 * paths, the handles and the places have to change with it under the corpus lock. AddTexts walks a
 * folder and brings its files in through AddText. Removals run through DoRemoveText, which leaves
 * cached data alone while its text is in use, for CollectReleasedTexts to drop later. The
 * detection methods fill in encoding, language and direction and signal what changed. Methods call
 * one another with the lock held, so one thread must be able to take it repeatedly.
 */
#include "Shared/corpus/corpus.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Shared/corpus/cachelimit.h"
#include "Shared/corpus/search.h"
#include "Shared/options/options.h"
#include "Shared/text/textdetect.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/base/thread.h"
#include "quendle/intl/languagedb.h"
#include "quendle/model/document.h"
#include "quendle/text/encryptedfile.h"
#include "quendle/text/mime.h"
#include "quendle/text/path.h"
#include "quendle/text/stream.h"

namespace fs = std::filesystem;

CCorpus::CCorpus(zcDocument* doc, unsigned blockIndex, const std::wstring& name, bool largeCache)
    : m_pDoc(doc), m_nBlockIndex(blockIndex)
{
    const uint64_t limit = zCorpusCacheLimitHere(largeCache);
    moLog("CACHE:Create(MaxMemUsage=%llu)", static_cast<unsigned long long>(limit));
    // Has to exist before a text is removed, since DoRemoveText asks it without a null test.
    m_pMemCache = std::make_unique<zcMemoryCache>(limit);
    // A negative setting counts as 0.
    m_nMaxCachedSearches = std::max(0, zGetOptions()->GetInt(L"/Settings", L"MaxCorpusCachedResults", 20));
    zcCorpusLocker lock(*this);
    m_sName = name;
    EnsureDefaultSortOrder();
}

CCorpus::~CCorpus()
{
    Destroy();
}

void CCorpus::Destroy()
{
    // The searches go before the texts, and before this method takes the lock.
    DestroySearches();
    zcCorpusLocker lock(*this);
    moLog("Destroy:RemoveTexts(%d)", static_cast<int>(m_apTexts.size()));
    // From the last text on: each removal then costs the same, whatever the corpus's size.
    while (!m_apTexts.empty())
        DoRemoveText(m_apTexts.size() - 1);
    // Cleared last, because DoRemoveText asks these counts whether cached data may go at once.
    m_mapTextAccessCount.clear();
}

// Gives the form in which a path is recorded: relative for a file under the application folder,
// which stays right when that folder is moved as a whole, and full otherwise. With /opt/app as the
// folder, /opt/app/texts/a.txt is kept as texts/a.txt, while /home/u/a.txt stays whole. AddText
// finds duplicates by this form.
std::wstring CCorpus::StorePath(const std::wstring& path)
{
    if (path.empty())
        return path;
    std::wstring full;
    if (zToFsPath(path).is_absolute() || path[0] == L'~') {
        full = zGetFullPathFromAppPath(path);
    } else {
        // A relative path is tried under the application folder first and from the current folder
        // second; the first place that holds a file wins.
        const std::wstring underApp = zGetFullPathFromAppPath(path);
        std::error_code ec;
        if (zFileExists(underApp)) {
            full = underApp;
        } else if (zFileExists(path)) {
            full = zFromFsPath(fs::absolute(zToFsPath(path), ec).lexically_normal());
            if (ec)
                return path;
        } else {
            return path;  // names no file: kept as given
        }
    }
    const std::wstring app = zGetFullPathFromAppPath(g_sAppPath.empty() ? std::wstring(L"/") : g_sAppPath);
    // Compares the text of the paths, not the disk. A first part ".." means that the file lies
    // outside the folder, "." that it is the folder itself, and an empty result that no relative
    // form exists; the full path is kept in these cases.
    const fs::path rel = zToFsPath(full).lexically_relative(zToFsPath(app));
    if (!g_sAppPath.empty() && !rel.empty() && *rel.begin() != ".." && rel != ".")
        return zFromFsPath(rel);
    return full;
}

zHANDLE CCorpus::NextHandle(CText* text)
{
    return zGetHandleMap().Add(text, "CText");
}

// Returns null and adds nothing when the stored path is already there or no handle could be had.
// The corpus owns the text, so the pointer holds only until the text is removed. The properties
// are recorded as given, without reading the file.
CText* CCorpus::AddText(const std::wstring& path, const std::wstring& name, const std::wstring& password, bool rtl,
                        const std::wstring& language, const std::wstring& encoding, const std::wstring& date,
                        const std::wstring& dateAdded, const std::wstring& sourceURL)
{
    // May look at the disk, so it is done before the lock is taken.
    const std::wstring stored = StorePath(path);
    zcCorpusLocker lock(*this);
    if (m_setFilenames.count(stored))
        return nullptr;
    auto text = std::make_unique<CText>();
    const zHANDLE h = NextHandle(text.get());
    if (h == 0)
        return nullptr;
    text->m_hHandle = h;
    text->m_sFilename = stored;
    text->m_sName = name;
    text->m_sPassword = password;
    text->m_bRTL = rtl;
    text->m_sLanguage = language;
    text->m_sEncoding = encoding;
    text->m_sDate = date;
    text->m_sDateAdded = dateAdded;
    text->m_sSourceURL = sourceURL;
    CText* added = text.get();
    m_apTexts.push_back(std::move(text));
    // A new text at the end leaves the other places right, so one entry is enough. While the
    // places are stale nothing is entered, as the next GetTextIndex builds the whole map anew.
    if (!m_bPlacesStale)
        m_mapPlaces[added] = m_apTexts.size() - 1;
    m_setFilenames.insert(stored);
    m_mapHandles[h] = added;
    moLog(L"ADD1[%d]%ls", static_cast<int>(m_apTexts.size()), stored.c_str());
    // Sent once all the lookups know the text, so a handler can find it by its handle. The lock is
    // still held.
    m_SigTextAdded.Emit(h);
    moLog(L"ADD2[%d]%ls", static_cast<int>(m_apTexts.size()), stored.c_str());
    return added;
}

void CCorpus::SetAddTextsCallbacks(zPasswordPrompt prompt, zWrongPasswordNotice wrongPassword)
{
    // AddTexts copies these when it starts, so a change does not affect a call already running.
    zcCorpusLocker lock(*this);
    m_fnPasswordPrompt = std::move(prompt);
    m_fnWrongPassword = std::move(wrongPassword);
}

void CCorpus::SetAddTextsCancelCheck(zCancelCheck cancelled)
{
    zcCorpusLocker lock(*this);
    m_fnAddTextsCancelled = std::move(cancelled);
}

bool zEncryptedTextPasswordFits(const std::wstring& path, const std::wstring& password)
{
    // Opening the decrypting stream is itself the test: its constructor throws zeInvalidKeyError
    // for a password that does not fit. A file that cannot be opened gives false as well; any
    // other exception goes on to the caller.
    zcFileInStream in(path);
    if (!in.IsOpened())
        return false;
    try {
        zcXTEAInputStream check(in, password);
        return true;
    } catch (const zeInvalidKeyError&) {
        return false;
    }
}

namespace {

// Asked for folders only: a folder such as ".cache" is not entered, but a hidden file that matches
// the pattern is added.
bool IsHidden(const fs::path& p)
{
    const std::string name = p.filename().native();
    return !name.empty() && name[0] == '.';
}

// Adds the folder's files, then its subfolders; false when the call is to end (no password).
bool AddFolder(CCorpus& corpus, std::vector<CText*>* out, const fs::path& folder, const std::wstring& pattern,
               bool recursive, std::wstring& password, bool showErrors, bool& toldWrong,
               const CCorpus::zPasswordPrompt& prompt, const CCorpus::zWrongPasswordNotice& wrongPassword,
               const CCorpus::zCancelCheck& cancelled)
{
    std::vector<fs::path> files, folders;
    std::error_code ec;
    // With the error_code forms a folder that cannot be read ends the loop instead of throwing,
    // and what was listed up to then is still added.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        const fs::path& p = it->path();
        // This test has to come first, since is_directory and is_regular_file look through a link
        // at its target.
        if (it->is_symlink(ec2)) {
            // A link to a file is read as the file; a link to a folder is not followed (loops).
            if (fs::is_regular_file(p, ec2) && zWildcardMatch(pattern, zFromFsPath(p.filename())))
                files.push_back(p);
        } else if (it->is_directory(ec2)) {
            if (!IsHidden(p))
                folders.push_back(p);
        } else if (it->is_regular_file(ec2) && zWildcardMatch(pattern, zFromFsPath(p.filename()))) {
            files.push_back(p);
        }
    }
    if (ec)
        moLogError("Corpus: folder %s cannot be listed: %s", folder.c_str(), ec.message().c_str());
    // A directory lists its entries in no set order; sorting gives the texts the same order on
    // each run.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (const fs::path& p : files) {
        // Asked before each file. The texts added so far stay in the corpus.
        if (cancelled && cancelled()) {
            moLog("Corpus: adding cancelled");
            return false;
        }
        if (!zIsTextPath(p)) {
            // Its name would not lead back to it.
            moLogError("Corpus: %s is skipped: its name is not valid UTF-8", p.c_str());
            continue;
        }
        const std::wstring full = zFromFsPath(p);
        const std::wstring name = zFromFsPath(p.filename());
        const bool encrypted = full.find(L".zecrypt") != std::wstring::npos;
        // password is the caller's own string, so one answer serves the later files and subfolders
        // too, and the caller has it after the call. An empty answer ends the whole walk, not just
        // this file.
        if (encrypted && password.empty()) {
            if (prompt)
                password = prompt();
            if (password.empty()) {
                moLog(L"Corpus: no password for %ls; adding stops here", full.c_str());
                return false;
            }
        }
        // An encrypted file is checked before it is added: a password that does not fit adds nothing.
        if (zGetMIMEType(full) == zMIME_ENCRYPTED_TEXT && !zEncryptedTextPasswordFits(full, password)) {
            moLog(L"Corpus: the password does not fit %ls; the text is not added", full.c_str());
            // toldWrong is shared by the whole walk: of ten files that the password does not fit,
            // the first brings the notice and all ten are logged. The walk goes on with the next
            // file.
            if (showErrors && !toldWrong) {
                toldWrong = true;
                if (wrongPassword)
                    wrongPassword();
            }
            continue;
        }
        // One lock spans adding the text and setting its password, so no other thread can remove
        // it in between. Taking it anew for each file lets other threads in during a long walk.
        zcCorpusLocker lock(corpus);
        CText* text = corpus.AddText(full, name, L"", false);
        // Null stands, for one, for a file that is already in the corpus; it is not put into out.
        if (!text)
            continue;
        if (text->IsEncrypted())
            text->SetPassword(password);
        if (out)
            out->push_back(text);
    }
    if (recursive)
        for (const fs::path& sub : folders)
            if (!AddFolder(corpus, out, sub, pattern, recursive, password, showErrors, toldWrong, prompt,
                           wrongPassword, cancelled))
                return false;
    // Also reached when the folder could not be listed: false is kept for ending the walk as a
    // whole.
    return true;
}

} // namespace

void CCorpus::AddTexts(std::vector<CText*>* out, const std::wstring& folder, const std::wstring& pattern,
                       bool recursive, std::wstring& password, bool showErrors)
{
    zPasswordPrompt prompt;
    zWrongPasswordNotice wrongPassword;
    zCancelCheck cancelled;
    {
        // Copied under the lock and called without it, because a password prompt may wait for the
        // user and would shut other threads out of the corpus for that time.
        zcCorpusLocker lock(*this);
        prompt = m_fnPasswordPrompt;
        wrongPassword = m_fnWrongPassword;
        cancelled = m_fnAddTextsCancelled;
    }
    bool toldWrong = false;
    AddFolder(*this, out, zToFsPath(folder), pattern.empty() ? std::wstring(L"*") : pattern, recursive, password,
              showErrors, toldWrong, prompt, wrongPassword, cancelled);
}

size_t CCorpus::GetNumTexts() const
{
    zcCorpusLocker lock(*this);
    return m_apTexts.size();
}

CText* CCorpus::GetText(size_t index) const
{
    zcCorpusLocker lock(*this);
    // The corpus keeps ownership. Where another thread may remove texts, the caller needs the lock
    // for as long as it uses the pointer.
    return index < m_apTexts.size() ? m_apTexts[index].get() : nullptr;
}

int CCorpus::GetTextIndex(const CText* text) const
{
    zcCorpusLocker lock(*this);
    // Places are worked out only when asked for after a removal has moved texts: with A, B and C,
    // removing A gives B place 0 and C place 1 at the next call. Several removals by index thus
    // cost one rebuild. Clearing the map first drops the pointers of removed texts.
    if (m_bPlacesStale) {
        m_mapPlaces.clear();
        for (size_t i = 0; i < m_apTexts.size(); ++i)
            m_mapPlaces[m_apTexts[i].get()] = i;
        m_bPlacesStale = false;
    }
    const auto it = m_mapPlaces.find(text);
    return it == m_mapPlaces.end() ? -1 : static_cast<int>(it->second);
}

bool CCorpus::HasText(const CText* text) const
{
    // The pointer is only compared with those in the map; the text behind it is not read.
    return text && GetTextIndex(text) >= 0;
}

CText* CCorpus::GetTextByTextHandle(zHANDLE handle) const
{
    zcCorpusLocker lock(*this);
    // A removed text whose cached data is still in use counts as gone here.
    if (m_setPendingRelease.count(handle))
        return nullptr;
    auto it = m_mapHandles.find(handle);
    return it == m_mapHandles.end() ? nullptr : it->second;
}

void CCorpus::RemoveTextByIndex(int index)
{
    zcCorpusLocker lock(*this);
    if (index >= 0 && static_cast<size_t>(index) < m_apTexts.size())
        DoRemoveText(static_cast<size_t>(index));
}

void CCorpus::RemoveTextByText(CText* text)
{
    zcCorpusLocker lock(*this);
    // Null or a text of another corpus gives -1, and nothing is removed. The lock is held over
    // both steps, so the index still fits when it is used.
    const int index = GetTextIndex(text);
    if (index >= 0)
        DoRemoveText(static_cast<size_t>(index));
}

// Needs the lock and an index within the list. Handlers are told first, while the text can still
// be found by its handle; then it leaves the list and the lookups, and its cached data goes last.
void CCorpus::DoRemoveText(size_t index)
{
    CText* text = m_apTexts[index].get();
    const zHANDLE h = text->m_hHandle;
    m_SigTextRemoved.Emit(h);
    // Moved out before the erase so that the object lives to the end of the method, as its address
    // and file name are needed below.
    std::unique_ptr<CText> owned = std::move(m_apTexts[index]);
    m_apTexts.erase(m_apTexts.begin() + static_cast<std::ptrdiff_t>(index));
    // Removing the last text moves no other; any other removal moves those after it.
    if (index == m_apTexts.size())
        m_mapPlaces.erase(owned.get());
    else
        m_bPlacesStale = true;
    // Frees the path, so the same file can be added again.
    m_setFilenames.erase(owned->m_sFilename);
    m_mapHandles.erase(h);
    zGetHandleMap().Remove(h);
    // A reader may still be working on the cached data. With an access count of 1 the handle waits
    // in m_setPendingRelease; with 0 the data goes at once.
    if (m_pMemCache->IsCached(h)) {
        if (IsTextInUse(h))
            m_setPendingRelease.insert(h);
        else
            m_pMemCache->RemoveCachedItem(h);
    }
}

bool CCorpus::IsTextInUse(zHANDLE handle) const
{
    return GetAccessCount(handle) > 0;
}

unsigned CCorpus::GetAccessCount(zHANDLE handle) const
{
    zcCorpusLocker lock(*this);
    auto it = m_mapTextAccessCount.find(handle);
    return it == m_mapTextAccessCount.end() ? 0 : it->second;
}

bool CCorpus::IsPendingRelease(zHANDLE handle) const
{
    zcCorpusLocker lock(*this);
    return m_setPendingRelease.count(handle) > 0;
}

// DoRemoveText does not come back to a waiting handle, so this has to be called after readers are
// done. A handle still in use stays for a later call.
void CCorpus::CollectReleasedTexts()
{
    zcCorpusLocker lock(*this);
    for (auto it = m_setPendingRelease.begin(); it != m_setPendingRelease.end();) {
        const zHANDLE h = *it;
        // The cache no longer holds the item, so the handle is only struck off.
        if (!m_pMemCache->IsCached(h)) {
            it = m_setPendingRelease.erase(it);
        } else if (!IsTextInUse(h)) {
            m_pMemCache->RemoveCachedItem(h);
            it = m_setPendingRelease.erase(it);
        } else {
            ++it;
        }
    }
}

void CCorpus::DetectTextEncoding(int index)
{
    zcCorpusLocker lock(*this);
    if (index < 0 || static_cast<size_t>(index) >= m_apTexts.size())
        return;
    CText& text = *m_apTexts[static_cast<size_t>(index)];
    // The recorded name may be relative to the application folder, so it is made full before the
    // file is read. An empty answer keeps the recorded encoding.
    const std::wstring found = zDetectTextFileEncoding(zGetFullPathFromAppPath(text.m_sFilename));
    if (!found.empty() && found != text.m_sEncoding) {
        text.m_sEncoding = found;
        m_SigTextChanged.Emit(index, zTEXT_CHANGED_ENCODING);
    }
}

void CCorpus::DetectTextLanguageAndDirection(int index)
{
    zcCorpusLocker lock(*this);
    if (index < 0 || static_cast<size_t>(index) >= m_apTexts.size())
        return;
    CText& text = *m_apTexts[static_cast<size_t>(index)];
    // The file is read in its recorded encoding, so that one should be settled first;
    // DetectTextEncodingLanguageAndDirection takes both from a single guess.
    SetDetectedLanguage(index, zDetectTextFileLanguage(zGetFullPathFromAppPath(text.m_sFilename), text.m_sEncoding));
}

void CCorpus::DetectTextEncodingLanguageAndDirection(int index)
{
    zcCorpusLocker lock(*this);
    if (index < 0 || static_cast<size_t>(index) >= m_apTexts.size())
        return;
    CText& text = *m_apTexts[static_cast<size_t>(index)];
    ApplyGuess(index, zGuessTextFile(zGetFullPathFromAppPath(text.m_sFilename), text.m_sEncoding));
}

// Needs the lock and a valid index. The encoding is set and signalled before the language, and an
// empty value in the guess leaves the recorded one alone.
void CCorpus::ApplyGuess(int index, const zsTextFileGuess& guess)
{
    CText& text = *m_apTexts[static_cast<size_t>(index)];
    if (!guess.sEncoding.empty() && guess.sEncoding != text.m_sEncoding) {
        text.m_sEncoding = guess.sEncoding;
        m_SigTextChanged.Emit(index, zTEXT_CHANGED_ENCODING);
    }
    SetDetectedLanguage(index, guess.sLanguage);
}

void CCorpus::DetectTextsEncodingLanguageAndDirection(const std::vector<zHANDLE>& texts,
                                                      const std::function<void(size_t, const CText&)>& done)
{
    // Large plain files are read whole to tell "us-ascii" from "utf-8": several are read at once,
    // without the lock, and each answer is applied in order as soon as it is there.
    std::vector<zsTextFileToGuess> files;
    files.reserve(texts.size());
    {
        zcCorpusLocker lock(*this);
        // Handles and not indices name the texts, because the lock is free while files are read
        // and texts may move meanwhile. A handle without a text gets an empty entry, so that entry
        // i still belongs to texts[i].
        for (const zHANDLE h : texts) {
            const CText* text = GetTextByTextHandle(h);
            files.push_back(text ? zsTextFileToGuess{zGetFullPathFromAppPath(text->m_sFilename), text->m_sEncoding}
                                 : zsTextFileToGuess{});
        }
    }
    constexpr unsigned kMaxReaders = 8;  // as many as a search's workers
    // With 4 usable cores 4 files are read at once, with 16 cores 8.
    const unsigned readers = std::min(zcThreads::UsableCores(), kMaxReaders);
    zGuessTextFiles(files, readers, [&](size_t i, const zsTextFileGuess& guess) {
        // Taken anew for each answer, and the text is looked up again, since it may have been
        // removed or moved during the reading. done gets i + 1 and is not called for a removed
        // text, so the numbers it sees can have gaps.
        zcCorpusLocker lock(*this);
        CText* text = GetTextByTextHandle(texts[i]);
        const int index = text ? GetTextIndex(text) : -1;
        if (index < 0)
            return;
        // A text changed since its file was read (by a handler of an earlier text's change) is
        // read again, as one after the other would have read it.
        if (files[i].sPath != zGetFullPathFromAppPath(text->m_sFilename) || files[i].sEncoding != text->m_sEncoding)
            DetectTextEncodingLanguageAndDirection(index);
        else
            ApplyGuess(index, guess);
        // A handler may have removed it.
        if (const CText* still = GetTextByTextHandle(texts[i]); still && done)
            done(i + 1, *still);
    });
}

void CCorpus::SetDetectedLanguage(int index, const std::wstring& code)
{
    // A handler of the encoding's change may have removed texts.
    if (index < 0 || static_cast<size_t>(index) >= m_apTexts.size())
        return;
    CText& text = *m_apTexts[static_cast<size_t>(index)];
    // An empty code means that no language was found, and the recorded one stays.
    if (!code.empty() && code != text.m_sLanguage) {
        text.m_sLanguage = code;
        m_SigTextChanged.Emit(index, zTEXT_CHANGED_LANGUAGE);
    }
    const bool rtl = !code.empty() && zIsRightToLeftLanguage(code);
    // Compared with the flag itself and not tied to a change of language, so a flag that disagrees
    // with the detected language is set even when that language was already recorded.
    if (rtl != text.m_bRTL) {
        text.m_bRTL = rtl;
        m_SigTextChanged.Emit(index, zTEXT_CHANGED_RTL);
    }
}

void CCorpus::EnsureDefaultSortOrder()
{
    // Appends the keys that are missing and leaves those present where they are: an order of 3, 0
    // becomes 3, 0, 5, 1, 9, 2, 4, 6, 7, 8, and an empty one becomes this list.
    static const int32_t kDefault[] = {0, 5, 1, 9, 2, 3, 4, 6, 7, 8};
    for (int32_t key : kDefault)
        if (std::find(m_aSortOrder.begin(), m_aSortOrder.end(), key) == m_aSortOrder.end())
            m_aSortOrder.push_back(key);
}

void CCorpus::WriteBlocks()
{
    if (!m_pDoc)
        return;
    zcCorpusLocker lock(*this);
    // Built and stored under one lock, so the block shows the corpus at a single moment. The block
    // index given to the constructor selects the same block that LoadFromDocument reads.
    const std::string bytes = BuildBlocks();
    m_pDoc->SetBlock(zStringToGUID(zCORPUS_BLOCK_GUID), m_nBlockIndex, zCORPUS_BLOCK_NAME, bytes.data(),
                     static_cast<unsigned>(bytes.size()));
}

void CCorpus::LoadFromDocument()
{
    if (!m_pDoc)
        return;
    zcCorpusLocker lock(*this);
    const zcBlock* block = m_pDoc->GetBlockByID(zStringToGUID(zCORPUS_BLOCK_GUID), m_nBlockIndex);
    // A document without this block, or with an empty one, leaves the corpus as it is.
    if (!block || !block->GetData())
        return;
    zcMemoryViewInStream in(block->GetData(), block->GetSize());
    ReadBlocks(in);
}
