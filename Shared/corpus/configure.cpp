/*
 * Builds the file-type strings for adding texts and carries out the edits of a corpus's texts and
 * sort order. A folder type entry goes out as a label and comes back to be cut into the patterns
 * that AddTexts gets. Adding, removing and encrypting drop the cached searches before they touch
 * the texts. Removing and encrypting both take their rows through zCorpusRemovalOrder. Moving a
 * sort key only changes the order; zResortCorpusSearches must follow for the cached results to
 * match it.
 */
#include "Shared/corpus/configure.h"

#include <algorithm>
#include <utility>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/search.h"
#include "Shared/localisation/translate.h"
#include "quendle/base/log.h"
#include "quendle/text/encryptedfile.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

constexpr const wchar_t* kReadable = L"*.txt;*.doc;*.docx;*.rtf;*.pdf;*.htm;*.html;*.mobi;*.chm;*.epub;*.odt;*.fb2;*.srt";
constexpr const wchar_t* kEncryptedSuffix = L".zecrypt";

std::wstring Entry(const std::wstring& label, const std::wstring& patterns)
{
    // Entry(L"PDF", L"*.pdf") gives "PDF (*.pdf)|*.pdf": the part before the bar is shown, the
    // part after it filters.
    return label + L" (" + patterns + L")|" + patterns;
}

std::wstring FileName(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

} // namespace

std::wstring zCorpusAddSingleWildcard()
{
    const std::wstring text = zTranslate("FILETYPE_TEXT");
    const std::vector<std::wstring> entries = {
        Entry(text, kReadable),
        Entry(text, L"*.txt"),
        Entry(zTranslate("FILETYPE_CORPUS_ENCRYPTED"), L"*.zecrypt"),
        Entry(zTranslate("FILETYPE_CORPUS_TAGGED"), L"*.pos"),
        Entry(zTranslate("FILETYPE_HTML"), L"*.html;*.htm"),
        Entry(L"PDF", L"*.pdf"),
        Entry(L"Microsoft Word", L"*.doc;*.docx;*.rtf"),
        Entry(L"MOBI", L"*.mobi"),
        Entry(L"CHM", L"*.chm"),
        Entry(L"EPUB", L"*.epub"),
        Entry(L"FictionBook", L"*.fb2"),
        Entry(L"OpenDocument Text", L"*.odt"),
        Entry(L"SRT Subtitles", L"*.srt"),
        Entry(zTranslate("FILETYPE_ALL"), L"*.*"),
    };
    std::wstring wildcard;
    for (const std::wstring& e : entries)
        wildcard += (wildcard.empty() ? L"" : L"|") + e;
    return wildcard;
}

std::vector<std::wstring> zCorpusAddFolderTypes()
{
    const std::wstring text = zTranslate("FILETYPE_TEXT");
    // These strings are data as well as labels: zCorpusPatternsOfTypeEntry reads the patterns back
    // out of them. The label must hold no "(" of its own, and the closing ")" must be the last
    // character.
    return {
        text + L" (*.txt)",
        L"HTML (*.html;*.htm)",
        L"PDF (*.pdf)",
        L"Microsoft Word (*.doc;*.docx;*.rtf)",
        text + L" (*.txt;*.pdf;*.htm;*.html;*.doc;*.docx;*.rtf;*.mobi;*.chm;*.epub;*.odt;*.fb2;*.srt)",
        zTranslate("FILETYPE_CORPUS_ENCRYPTED") + L" (*.zecrypt)",
        zTranslate("FILETYPE_CORPUS_TAGGED") + L" (*.pos)",
        L"MOBI (*.mobi)",
        L"CHM (*.chm)",
        L"EPUB (*.epub)",
        L"FictionBook (*.fb2)",
        L"OpenDocument Text (*.odt)",
        L"SRT Subtitles (*.srt)",
        zTranslate("FILETYPE_ALL") + L" (*.*)",
    };
}

std::vector<std::wstring> zCorpusPatternsOfTypeEntry(const std::wstring& entry)
{
    const size_t open = entry.find(L'(');
    // An entry ending in "(" also gives none; without this test the length computed below would
    // wrap round to a huge number.
    if (open == std::wstring::npos || open + 1 >= entry.size())
        return {};
    // "PDF (*.pdf)" has 11 characters with "(" at 4, so 11 - 4 - 2 = 5 characters are taken from
    // position 5: "*.pdf".
    const std::wstring inside = entry.substr(open + 1, entry.size() - open - 2);
    return zcStrTok::StrTokFastWX(inside, L";");
}

std::vector<CText*> zAddCorpusFolder(CCorpus& corpus, const std::wstring& folder, const std::wstring& typeEntry,
                                     bool recursive)
{
    std::vector<CText*> added;
    const std::vector<std::wstring> patterns = zCorpusPatternsOfTypeEntry(typeEntry);
    moLog(L"AddMulti: %ls,%ls", folder.c_str(), typeEntry.c_str());
    corpus.ClearSearches();
    std::wstring password;
    for (const std::wstring& pattern : patterns)
        corpus.AddTexts(&added, folder, pattern, recursive, password, true);
    return added;
}

zeCorpusAddResult zAddCorpusSingleText(CCorpus& corpus, const std::wstring& path, const std::wstring& password)
{
    const bool encrypted = path.find(kEncryptedSuffix) != std::wstring::npos;
    if (encrypted && password.empty())
        return zeCorpusAddResult::NoPassword;
    // Checked before anything is added, so a wrong password leaves the corpus as it was.
    if (encrypted && !zEncryptedTextPasswordFits(path, password))
        return zeCorpusAddResult::WrongPassword;
    // Reached only once the password question is settled, so a refused file costs no cached
    // results.
    corpus.ClearSearches();
    zcCorpusLocker lock(corpus);
    CText* text = corpus.AddText(path, FileName(path), L"", false);
    if (!text)
        return zeCorpusAddResult::AlreadyThere;
    // Set under the same lock as the adding, so that another thread waiting for the lock does not
    // find the encrypted text without its password.
    if (encrypted)
        text->SetPassword(password);
    return zeCorpusAddResult::Added;
}

std::vector<int> zCorpusRemovalOrder(std::vector<int> rows, size_t numTexts)
{
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](int r) { return r < 0 || static_cast<size_t>(r) >= numTexts; }),
               rows.end());
    // Equal rows must be neighbours for unique to drop them, so the sort comes first. With 6
    // texts, {2, 5, 2, -1, 9} becomes {2, 5, 2}, then {5, 2, 2}, then {5, 2}.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

size_t zRemoveCorpusTexts(CCorpus& corpus, const std::vector<int>& rows)
{
    const std::vector<int> order = zCorpusRemovalOrder(rows, corpus.GetNumTexts());
    if (order.empty())
        return 0;
    corpus.ClearSearches();
    // Going from the last row down, each removal leaves the indices still to come as they were.
    for (int row : order)
        corpus.RemoveTextByIndex(row);
    return order.size();
}

zsCorpusEncryptResult zEncryptCorpusTexts(CCorpus& corpus, const std::vector<int>& rows, const std::wstring& password)
{
    zsCorpusEncryptResult result;
    if (rows.empty() || password.empty())
        return result;
    corpus.ClearSearches();
    zcCorpusLocker lock(corpus);
    // The old texts, noted by pointer: their indices move as copies are appended.
    std::vector<CText*> replaced;
    // The order is worked out once, before the first copy is added, so the loop does not visit the
    // copies.
    for (int row : zCorpusRemovalOrder(rows, corpus.GetNumTexts())) {
        CText* text = corpus.GetText(static_cast<size_t>(row));
        const std::wstring full = zGetFullPathFromAppPath(text->GetFilename());
        if (full.find(kEncryptedSuffix) != std::wstring::npos) {
            ++result.nSkipped;
            continue;
        }
        const std::wstring target = full + kEncryptedSuffix;
        std::string error;
        // A failure concerns this text alone: it is noted and the loop goes on with the next.
        if (!zEncryptFile(full, target, password, &error)) {
            result.asErrors.push_back(text->GetName() + L": " + zFromUTF8(error));
            continue;
        }
        // The copy holds the same bytes: it reads as the text did only with its encoding, and
        // keeps its direction and language.
        CText* copy = corpus.AddText(target, text->GetName() + kEncryptedSuffix, L"", text->IsRTL(),
                                     text->GetLanguage(), text->GetEncoding());
        if (!copy) {
            result.asErrors.push_back(text->GetName() + L": " + target + L" is in the corpus already");
            continue;
        }
        copy->SetPassword(password);
        // Only a text whose copy is in the corpus with its password set gets here; the others keep
        // their place.
        replaced.push_back(text);
    }
    for (CText* text : replaced)
        corpus.RemoveTextByText(text);
    result.nEncrypted = replaced.size();
    return result;
}

bool zToggleCorpusTextRTL(CCorpus& corpus, int row)
{
    zcCorpusLocker lock(corpus);
    // The sign is tested before the cast, which would turn -1 into a huge index.
    CText* text = row < 0 ? nullptr : corpus.GetText(static_cast<size_t>(row));
    if (!text)
        return false;
    text->SetRTL(!text->IsRTL());
    // Raised after the flag is set and with the lock still held, so a handler reading the text
    // finds the new direction.
    corpus.m_SigTextChanged.Emit(row, zTEXT_CHANGED_RTL);
    return text->IsRTL();
}

int zMoveCorpusSortKey(std::vector<int32_t>& order, int index, bool up)
{
    // With three keys, index 1 moved up swaps with 0 and returns 0; index 0 up would need -1 and
    // index 2 down would need 3, so both return -1.
    const int other = up ? index - 1 : index + 1;
    if (index < 0 || other < 0 || static_cast<size_t>(index) >= order.size() ||
        static_cast<size_t>(other) >= order.size())
        return -1;
    std::swap(order[static_cast<size_t>(index)], order[static_cast<size_t>(other)]);
    return other;
}

size_t zResortCorpusSearches(CCorpus& corpus)
{
    std::vector<int32_t> order;
    {
        zcCorpusLocker lock(corpus);
        // A copy, so that every search is sorted by the same order after the lock is released.
        order = corpus.GetSortOrder();
    }
    std::vector<int> stale;
    for (size_t i = 0; i < corpus.GetNumSearches(); ++i) {
        const int id = corpus.GetSearchIDByIndex(i);
        CCorpusSearch* search = corpus.GetSearchByID(id);
        if (search && !search->SortResults(order))
            stale.push_back(id);
    }
    // Cleared after the walk, because removing a search during it could shift the indices the loop
    // counts by.
    for (int id : stale)
        corpus.ClearSearch(id);
    return stale.size();
}
