/*
 * Builds the texts shown after loading and saving, writes the load-error file, and finds the
 * entries these reports are about. The report formatters share one list routine, which caps what
 * is listed and states the total. For unparsed text, the entries of the coming save are collected
 * while their change marks are still set, and after the save they are narrowed to those holding an
 * error node. The resulting lemma signs then go into the report text.
 */
#include "editor/shell/docreports.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <tuple>

#include "Shared/localisation/translate.h"
#include "editor/shell/datasourcetext.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

void AppendList(std::wstring& text, const std::vector<std::wstring>& errors)
{
    const int count = static_cast<int>(errors.size());
    for (int i = 0; i < count && i < kReportedErrors; ++i)
        text += std::to_wstring(i + 1) + L".\t" + errors[i] + L"\n";
    if (count > kReportedErrors)
        text += zInsertCount(zTranslate("DOC_LOAD_ERRORS_MORE"), count);
}

}  // namespace

std::wstring zInsertCount(const std::wstring& translation, int count)
{
    const size_t at = translation.find(L"%d");
    if (at == std::wstring::npos)
        return translation;
    // The two characters of "%d" are cut out and the number put in their place; a second "%d"
    // would stay as it is.
    return translation.substr(0, at) + std::to_wstring(count) + translation.substr(at + 2);
}

std::wstring zFormatLoadErrorReport(int result, const std::vector<std::wstring>& errors)
{
    std::wstring text;
    // A negative result means the load failed. With any other result the errors are presented as
    // warnings about a document that did load.
    if (result < 0)
        text = zTranslate(errors.empty() ? "DOC_LOAD_FAILED_NO_REASONS_GIVEN" : "DOC_LOAD_FAILED");
    else
        text = zTranslate("DOC_LOAD_WARNINGS");
    AppendList(text, errors);
    text += zTranslate("DOC_LOAD_ERROR_REPORT");
    return text;
}

std::wstring zFormatSaveErrorReport(int result, const std::vector<std::wstring>& errors)
{
    std::wstring text = zTranslate("DOC_SAVING_ERROR") + L" " + std::to_wstring(result);
    if (!errors.empty()) {
        text += L"\n\n";
        AppendList(text, errors);
    }
    return text;
}

std::wstring zLoadErrorReportFileName(const std::wstring& name, const std::tm& local)
{
    wchar_t stamp[64];
    // std::tm counts years from 1900 and months from 0, so tm_mon 0 prints as 01. An ordinary
    // stamp has 16 characters, well within the buffer.
    std::swprintf(stamp, 64, L"%04d-%02d-%02d %02dh%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min);
    // The password is taken out of the data source here, so it does not end up in a file name.
    std::wstring file = L"Load error report (" + zStripDatasourcePassword(name) + L") (" + stamp + L").txt";
    return zMakeValidFilename(file);
}

std::wstring zWriteLoadErrorReport(const std::wstring& folder, const std::wstring& name,
                                   const std::vector<std::wstring>& errors, const std::tm& local)
{
    if (folder.empty())
        return std::wstring();
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Decides instead of the result of create_directories, which is also false when the folder
    // already existed. The error-code overloads report failure without throwing.
    if (!fs::is_directory(folder, ec))
        return std::wstring();
    const std::wstring path = (fs::path(folder) / zLoadErrorReportFileName(name, local)).wstring();
    std::wstring text = L"LOAD ERROR REPORT: \"" + path + L"\"\n\n";
    for (const std::wstring& e : errors)
        text += e + L"\n";
    if (!zWriteFileAtomic(path, zToUTF8(text)))
        return std::wstring();
    return path;
}

std::vector<std::wstring> zEntriesWithUnparsedText(zcDocument* doc)
{
    std::vector<zcEntry*> all;
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    for (int l = 0; dict && l < dict->GetNumLanguages(); ++l) {
        zcLanguage* section = dict->GetLanguage(l);
        for (int i = 0; section && i < section->GetNumEntries(); ++i)
            all.push_back(section->GetEntry(i));
    }
    return zEntriesWithUnparsedText(all);
}

// Each entry is paired with its section's index and its own index, so that sorting the tuples
// gives document order whatever order the entries came in.
std::vector<std::wstring> zEntriesWithUnparsedText(const std::vector<zcEntry*>& entries)
{
    // (section index, index in the section, entry) of each entry holding an error node.
    std::vector<std::tuple<int, int, zcEntry*>> found;
    for (zcEntry* entry : entries) {
        zcNode* section = entry ? entry->GetParent() : nullptr;
        zcNode* dict = section ? section->GetParent() : nullptr;
        // An entry counts only if its parent is a section that itself has a parent; nested or
        // detached ones are passed over.
        if (!dict || !section->IsClass(NODE_SECTION) || !entry->HasDescendantsOfClassKind(NODE_ERROR))
            continue;
        found.emplace_back(dict->FindIndex(section), section->FindIndex(entry), entry);
    }
    std::sort(found.begin(), found.end());
    // std::unique drops only neighbouring equals, so it relies on the sort above.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    std::vector<std::wstring> lemmas;
    for (const auto& [l, i, entry] : found) {
        // A homonym number of 0 is left out; with 2 the line reads like "bank [2]".
        const int hom = entry->GetHomNum();
        lemmas.push_back(entry->GetLemmaSignL() + (hom ? L" [" + std::to_wstring(hom) + L"]" : L""));
    }
    return lemmas;
}

// Has to be called before the save, which clears the marks it goes by.
std::vector<zcEntry*> zEntriesForNextSave(zcDocument* doc)
{
    std::vector<zcEntry*> out;
    if (!doc)
        return out;
    if (const zsEntryJournal* journal = doc->GetEntryJournal()) {
        // The journal only narrows the search: an entry in it that is neither changed nor new is
        // not returned.
        for (zcEntry* entry : journal->entries)
            if (entry->HasChanged() || entry->IsNew())
                out.push_back(entry);
        return out;
    }
    zcDictionary* dict = doc->GetDictionary();
    for (int l = 0; dict && l < dict->GetNumLanguages(); ++l) {
        zcLanguage* section = dict->GetLanguage(l);
        for (int i = 0; section && i < section->GetNumEntries(); ++i)
            if (zcEntry* entry = section->GetEntry(i); entry->HasChanged() || entry->IsNew())
                out.push_back(entry);
    }
    return out;
}

std::wstring zFormatUnparsedTextReport(const std::vector<std::wstring>& lemmas)
{
    if (lemmas.empty())
        return std::wstring();
    std::wstring text = L"Saved. These entries hold text that is not valid markup; it was saved as typed, as plain "
                        L"text, and stays marked as an error until it is corrected:\n\n";
    AppendList(text, lemmas);
    return text;
}
