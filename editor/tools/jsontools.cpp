/*
 * Reads JSON text from files and turns it into entries of a section, either for one text or for a
 * list of files spread over consecutive sections. A file passes through zReadJSONFile, which
 * settles the encoding, and then zImportEntryJSON, which parses the whole text before it inserts
 * anything. zImportJSONBatch drives both for each path and picks, creates and names the target
 * sections. Failures travel back as result fields or error text, and the caller does the showing.
 * zJSONBatchRefusal is not called by the batch itself, so a caller has to ask it first.
 */
#include "editor/tools/jsontools.h"

#include "Shared/editing/editgate.h"
#include "Shared/editing/entryanalysis.h"
#include "editor/server/entryjson.h"
#include "editor/structure/docproperties.h"
#include "editor/tools/sections.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/numbering.h"
#include "quendle/text/textfile.h"
#include "quendle/text/utf.h"

bool zReadJSONFile(const std::wstring& path, std::string& utf8, std::wstring* error)
{
    utf8.clear();
    FILE* file = zOpenFile(path, "rb");
    if (!file) {
        if (error)
            *error = L"The file " + path + L" could not be opened.";
        return false;
    }
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, file)) > 0)
        utf8.append(buf, n);
    // fread returns 0 both at the end of the file and on an error, so ferror tells them apart; it
    // must be asked before fclose ends the stream.
    const bool failed = ferror(file) != 0;
    fclose(file);
    if (failed) {
        if (error)
            *error = L"The file " + path + L" could not be read.";
        return false;
    }
    const bool utf16 = utf8.size() >= 2 && ((utf8[0] == '\xFF' && utf8[1] == '\xFE') || (utf8[0] == '\xFE' && utf8[1] == '\xFF'));
    // For UTF-16 the bytes read so far serve just to detect the mark: the file is loaded a second
    // time by path and the buffer replaced with the converted text.
    if (utf16) {
        std::wstring text;
        if (!zLoadFileIntoString(path, text)) {
            if (error)
                *error = L"The file " + path + L" could not be read.";
            return false;
        }
        utf8 = zToUTF8(text);
    } else if (utf8.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        utf8.erase(0, 3);
    }
    return true;
}

zsJSONImport zImportEntryJSON(zcDocument* doc, zcLanguage* section, const std::string& utf8)
{
    zsJSONImport result;
    if (!doc || !section) {
        result.sReason = L"there is no section to read into";
        return result;
    }
    if (!zUserCanAddEntries(doc)) {
        result.sReason = L"you may not add entries to this document";
        return result;
    }
    // The parsed entries wait in this vector, outside the section, so a parse error can return
    // before the insertion loop has touched the document.
    std::vector<zcEntry*> entries;
    zsEntryJSONError error;
    if (!zParseEntryJSON(utf8, doc, entries, &error)) {
        result.nOffset = error.nOffset;
        result.nLine = error.nLine;
        result.nColumn = error.nColumn;
        result.sReason = error.sReason;
        moLog(L"JSON import: refused at offset %d (line %d, column %d): %ls", static_cast<int>(error.nOffset),
              error.nLine, error.nColumn, error.sReason.c_str());
        return result;
    }
    for (zcEntry* entry : entries) {
        {
            // The lock is taken per entry and its scope closes before Helper_OnInsertNewLemma, so
            // the announcement runs without this lock. Numbers and the changed and new marks are
            // set before InsertEntry, so the entry is complete when it joins the section.
            zcDocumentWriteLock lock(doc);
            // Automatic numbers (sense numbers) are the document's to give, as for any new entry.
            zFixAutoNumbering(entry);
            entry->SetChanged(true, true);
            entry->SetNew(true, true);
            // An entry the section turns away is still owned here and is deleted. It is not
            // counted, so nEntries can be lower than the number parsed while bOK is still true.
            if (section->InsertEntry(entry) < 0) {
                doc->DeleteTreeFromMem(entry);
                continue;
            }
        }
        Helper_OnInsertNewLemma(entry, true);
        ++result.nEntries;
    }
    doc->SetDirty();
    result.bOK = true;
    return result;
}

std::wstring zJSONImportError(const zsJSONImport& result)
{
    return L"Parse error: Offset " + std::to_wstring(result.nOffset) + L"\n" + result.sReason + L" (line " +
           std::to_wstring(result.nLine) + L", column " + std::to_wstring(result.nColumn) +
           L"). Nothing was added from this file.";
}

std::wstring zJSONBatchSectionName(const std::wstring& path)
{
    // The folder is cut off first so that a "." in a folder name cannot count: "/data/fr.v2.json"
    // gives "fr.v2", while "/data.old/notes" and "/data/.json" both give "".
    const size_t slash = path.find_last_of(L'/');
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos)
        return L"";
    return name.substr(0, dot);
}

std::wstring zJSONBatchRefusal(zcDocument* doc, const zcIO* io)
{
    if (!doc)
        return L"Please create or open a document first to use this";
    if (!zUserHasPrivilege(100, doc))
        return L"The batch JSON import adds sections, which changes the dictionary's structure; you do not have the "
               L"privilege to do that, so nothing was imported.";
    if (io && zIsNetworkIO(io))
        return L"The batch JSON import adds sections, which is not supported for database and server documents; "
               L"nothing was imported.";
    return L"";
}

std::vector<zsJSONBatchFile> zImportJSONBatch(zcDocument* doc, int start, const std::vector<std::wstring>& paths)
{
    std::vector<zsJSONBatchFile> out;
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    if (!dict)
        return out;
    int index = start < 0 ? 0 : start;
    for (const std::wstring& path : paths) {
        moLog(L"File:%ls", path.c_str());
        zsJSONBatchFile file;
        file.sPath = path;
        std::string utf8;
        std::wstring readError;
        // Each failing path of zReadJSONFile fills the error text, so an empty readError below
        // means the file was read.
        if (!zReadJSONFile(path, utf8, &readError))
            utf8.clear();
        zcLanguage* section = nullptr;
        // Past the last section a new one is appended and `index` moves to its real place: with 2
        // sections and start 5, the first file goes to index 2, not 5.
        if (index >= dict->GetNumSections()) {
            section = zAddSectionTo(doc, L"");
            file.bCreatedSection = section != nullptr;
            index = dict->GetNumSections() - 1;
        } else {
            section = dict->GetLanguage(index);
        }
        file.nSection = index;
        if (readError.empty())
            file.result = zImportEntryJSON(doc, section, utf8);
        else
            file.result.sReason = readError;
        // `index` moves on after a success alone. With files A, B, C from section 0 and B faulty,
        // A fills section 0, B is refused at section 1 and C is then read into section 1.
        if (file.result.bOK) {
            const std::wstring name = zJSONBatchSectionName(path);
            if (!name.empty())
                zEditSectionOf(doc, section, name, zGetXMLLang(section));
            ++index;
        }
        out.push_back(std::move(file));
    }
    return out;
}
