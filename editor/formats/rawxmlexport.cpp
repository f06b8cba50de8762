/*
 * Writes dictionary entries as raw XML, either one file per entry into a folder or all entries
 * into a single file, and builds the XML view of one entry. The whole-document exports load all
 * entries first, collect them through the filter step into a flat list, and pass that list to a
 * writer. Both writers load each entry again on demand and take its text from the same generator,
 * so the two forms agree. The folder writer also checks each file name before anything is written
 * under it. The view reuses the folder writer, silently, on a temporary target.
 */
#include "editor/formats/rawxmlexport.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "Shared/editing/editgate.h"
#include "Shared/options/options.h"
#include "Shared/xslt/xsltpasses.h"
#include "editor/formats/exporttarget.h"
#include "editor/formats/xmlexportdialogs.h"
#include "quendle/base/assert.h"
#include "quendle/base/log.h"
#include "quendle/export/exportinfo.h"
#include "quendle/io/exportoptions.h"
#include "quendle/io/ioregistry.h"
#include "quendle/lua/luaglobals.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/filter.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/progress.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/escape.h"
#include "quendle/text/format.h"
#include "quendle/text/path.h"
#include "quendle/text/stream.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

const wchar_t* const RAWXMLEXPORTER_GUID = L"{5737EB07-548E-4E08-B239-F443C8EB658B}";
const wchar_t* const RAWXMLENTRYEXPORTER_GUID = L"{5737EB07-548E-4E08-B239-F443C8EB659B}";
const wchar_t* const RAWXMLFILEEXPORTER_GUID = L"{65ED452F-63ED-4E19-BF71-25E1AF94BC33}";

namespace {

namespace fs = std::filesystem;

const int kProgressFlags = zPROGRESS_CAN_ABORT | zPROGRESS_AUTO_HIDE | zPROGRESS_ELAPSED_TIME | zPROGRESS_SMOOTH |
                           zPROGRESS_REMAINING_TIME | zPROGRESS_CAN_SKIP;

std::wstring ProgressText(int index, int count, zcEntry* entry)
{
    // The caption keeps at most 200 characters of the lemma. A null entry gives empty brackets, as
    // in "Entry 3 of 10 []"; callers pass their zero-based loop index.
    std::wstring lemma = entry ? entry->GetLemmaSignL() : L"";
    if (lemma.size() > 200)
        lemma.resize(200);
    return zStrFormat(L"Entry %d of %d [%ls]", index, count, lemma.c_str());
}

bool OutputEntryIDs()
{
    zcOptions* options = zGetOptions();
    return options && options->GetBool(L"/Exporters/Options", L"OutputEntryID", false);
}

void Inform(const std::wstring& text)
{
    zXMLExportInform(L"", text);
}

/// The folder of a path as the file system resolves it (links followed); "" when it does not
/// exist.
std::string Resolved(const std::string& utf8)
{
    // With the error code, canonical reports a missing path through ec instead of throwing, and
    // the caller sees an empty string.
    std::error_code ec;
    const fs::path p = fs::canonical(fs::path(utf8), ec);
    return ec ? std::string() : p.string();
}

}  // namespace

bool zRawXMLEntryList(zcDocument* doc, const SExportOptions& options, std::vector<zcEntry*>& list)
{
    list.clear();
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    // No dictionary is not a cancel: the list stays empty and the result is true. False is kept
    // for the user stopping the filter progress.
    if (!dict)
        return true;
    for (int s = 0; s < dict->GetNumLanguages(); ++s) {
        zcLanguage* section = dict->GetLanguage(s);
        const int count = section->GetNumEntries();
        zcFilter* filter = doc->GetCurrentFilter((unsigned)s);
        std::unique_ptr<zcProgress> progress = filter ? zXMLExportProgress() : nullptr;
        if (progress)
            progress->Init(L"Applying filter for Raw XML export", L"-", count, kProgressFlags);
        for (int i = 0; i < count; ++i) {
            zcEntry* entry = section->GetEntry(i);
            // Entries dropped here skip the progress check below as well, so a run of them neither
            // updates the display nor notices a cancel.
            if (!entry || (!options.bIncludeIncomplete && entry->IsIncomplete()))
                continue;
            bool take = true;
            if (options.bUseFilter && filter) {
                // Some filters look at entry content, so the entry is loaded before Pass is asked.
                if (filter->RequiresLoadedEntries())
                    zRequestLoadSafe(entry);
                take = filter->Pass(entry, nullptr);
            }
            if (take)
                list.push_back(entry);
            if (progress && progress->ShouldUpdate() && !progress->Update(i, ProgressText(i, count, entry))) {
                // The list may be partly filled at this point; callers drop it and return 0.
                moLog("RAWXMLEXPORT: Export cancelled by user");
                return false;
            }
        }
    }
    return true;
}

std::string zRawXMLOfEntry(zcEntry* entry, bool withIDs)
{
    if (!entry)
        return std::string();
    // The push and the pop must stay paired around the generation, so keep early returns out from
    // between them.
    zApp()->PushProtected(entry);
    std::wstring xml = entry->GenerateXML(true, withIDs, true);
    zApp()->PopProtected(entry);
    // Only the pair "\r\n" is changed; a lone "\r" stays in the text.
    return zToUTF8(zStrReplace(xml, L"\r\n", L"\n"));
}

// Splits the name at "/" and joins the useful parts again. "a//./b.xml" has the parts "a", "", "."
// and "b.xml", and comes out as "a/b.xml". Use the normalised name only when the result is true:
// "a/../b.xml" is refused with "a" already stored in it.
bool zCheckOutputName(const std::wstring& name, std::wstring& normalised, std::wstring& reason)
{
    normalised.clear();
    if (name.find(L'\0') != std::wstring::npos) {
        reason = L"the output name holds a NUL character";
        return false;
    }
    if (name.empty()) {
        reason = L"empty output name";
        return false;
    }
    // A drive letter counts as absolute even without a slash after it, so "C:x.xml" is refused
    // like "/x.xml".
    if (name[0] == L'/' || name[0] == L'\\' || (name.size() > 1 && name[1] == L':')) {
        reason = L"absolute output name \"" + name + L"\"";
        return false;
    }
    size_t start = 0;
    while (start <= name.size()) {
        size_t slash = name.find(L'/', start);
        if (slash == std::wstring::npos)
            slash = name.size();
        const std::wstring part = name.substr(start, slash - start);
        // A backslash is refused anywhere in a part, because Windows takes it as a separator:
        // "a\..\b.xml" would otherwise pass as one harmless-looking part.
        if (part == L".." || part.find(L'\\') != std::wstring::npos) {
            reason = L"the output name \"" + name + L"\" leaves the target folder";
            return false;
        }
        if (!part.empty() && part != L".")
            normalised += (normalised.empty() ? L"" : L"/") + part;
        start = slash + 1;
    }
    // "./." leaves no part at all, and "sub/" names a folder. Calling back() needs the empty-name
    // check above.
    if (normalised.empty() || name.back() == L'/') {
        reason = L"the output name \"" + name + L"\" names no file";
        return false;
    }
    return true;
}

// Puts the errors and the target's settings first, then the counts, then the note. Counts of zero
// are left out, so a run with nothing to tell gives an empty text.
std::wstring zRawXMLReportText(const zsRawXMLReport& report)
{
    std::wstring text;
    if (!report.asErrors.empty()) {
        text += zStrFormat(L"There were %d errors during the export", (int)report.asErrors.size()) + L"\n";
        for (const std::wstring& e : report.asErrors)
            text += L"\n" + e;
        text += L"\n\n" + report.sSettings;
    }
    if (report.nExported == 1)
        text += L"Exported 1 entry.";
    else if (report.nExported > 1)
        text += zStrFormat(L"Exported %d entries.", report.nExported);
    if (report.nFailed > 0)
        text += zStrFormat(L"\n%d Entries failed to export.", report.nFailed);
    if (!report.sNote.empty())
        text += L"\n" + report.sNote;
    return text;
}

int zExport_RawXMLEntries(zcDocument* doc, const std::vector<zcEntry*>& entries, CExportTargetDisk* given, bool silent,
                          zsRawXMLReport* out)
{
    const bool withIDs = OutputEntryIDs();
    // The scope object holds the export information for the length of this call; its end empties
    // the keys, whichever return is taken.
    zcExportInfoScope info;
    info.Set(L"type", L"WEBDAV");
    info.Set(L"AllowXMLTransforms", L"true");
    std::unique_ptr<CExportTarget> owned;
    CExportTargetDisk* target = given;
    // A given target is used as it stands. Otherwise the chosen one is owned here, and the raw
    // pointer borrows from it until the function returns.
    if (!target) {
        const zsXMLExportDialogs& dialogs = zGetXMLExportDialogs();
        owned = zChooseExportTarget(dialogs.pChooseFolder ? zFolderChooser(dialogs.pChooseFolder) : zFolderChooser());
        target = dynamic_cast<CExportTargetDisk*>(owned.get());
        if (!target || !target->SetOptions())
            return 0;  // the folder chooser was cancelled
        if (!target->Init()) {
            Inform(L"Error initializing export target.");
            return -1;
        }
    }
    moLog("Done init");
    // ZSOFTASSERT is true when its condition fails, so this branch handles the missing document or
    // dictionary. The code below may then use doc without a check.
    if (ZSOFTASSERT(doc && doc->GetDictionary(), "pDoc->GetDictionary()")) {
        Inform(L"Could not find open dictionary.");
        return -1;
    }
    std::unique_ptr<zcProgress> progress = entries.size() >= 2 && !silent ? zXMLExportProgress() : nullptr;
    if (progress)
        progress->Init(L"Raw XML export", L"-", (int)entries.size(), kProgressFlags);
    moLog("Create path");
    // The folder has to exist before it is resolved, since Resolved gives an empty string for a
    // missing path.
    target->CreatePath(L"");
    const std::string root = Resolved(target->GetFolder());

    zsRawXMLReport report;
    const zcProperties* props = doc->GetProperties();
    std::wstring script = props ? props->GetString(L"/Exporters/RawXML", L"OutputFolderStructureLua", L"") : L"";
    // The target's default script stands in when the document sets none. The trust test below
    // covers either script, and without a script the ID names are used.
    if (script.empty())
        script = target->GetDefaultOutputFolderStructureLua();
    const bool runScript = !script.empty() && zIsDocumentTrusted(doc);
    if (!script.empty() && !runScript)
        report.sNote = L"The document's naming script did not run because the document is not trusted; "
                       L"the files are named by entry ID.";
    // Holds normalised names, so "a//b.xml" and "a/b.xml" count as the same file.
    std::set<std::wstring> written;
    std::vector<std::wstring> refused;
    const int count = (int)entries.size();
    for (int i = 0; i < count; ++i) {
        zcEntry* entry = entries[(size_t)i];
        // A failed load ends the whole export, while a refused name fails just its own entry. This
        // return and the cancel below skip Done, the report message and the filling of out.
        if (!zRequestLoadSafe(entry)) {
            Inform(L"There was a problem loading the current entry. Please try again.");
            return -1;
        }
        if (progress && progress->ShouldUpdate() && !progress->Update(i, ProgressText(i, count, entry))) {
            moLog("WEBDAV: Export cancelled by user");
            return 0;
        }
        // The default name comes from the entry ID, such as "57.xml" for entry 57; a naming
        // script's result replaces it.
        std::wstring name = zStrFormat(L"%u.xml", (unsigned)entry->GetID());
        if (runScript) {
            // The global points at this entry while the script runs. It is put back before rc is
            // examined, so a failing script restores it too.
            zcEntry* previous = gCurrentEntry;
            gCurrentEntry = entry;
            std::wstring result;
            const int rc = zLuaRunDocumentScript(doc, script, result, "GetFileOutputName", {zsLuaArg::String(L"")});
            gCurrentEntry = previous;
            // On failure result carries the error text, on success the file name.
            if (rc != zLUA_OK) {
                refused.push_back(zStrFormat(L"Entry %u: the naming script failed: %ls", (unsigned)entry->GetID(),
                                             result.c_str()));
                ++report.nFailed;
                continue;
            }
            name = result;
        }
        std::wstring normalised, reason;
        if (!zCheckOutputName(name, normalised, reason)) {
            refused.push_back(zStrFormat(L"Entry %u: %ls", (unsigned)entry->GetID(), reason.c_str()));
            ++report.nFailed;
            continue;
        }
        // The name is claimed before the write, so the first entry keeps it even if its XML is
        // empty or its write fails later.
        if (!written.insert(normalised).second) {
            refused.push_back(zStrFormat(L"Entry %u: duplicate output name \"%ls\"", (unsigned)entry->GetID(),
                                         normalised.c_str()));
            ++report.nFailed;
            continue;
        }
        moLog(L"RAWXMLEXPORT: %ls", normalised.c_str());
        // A plain file name lands directly in the target folder; only names with subfolders need
        // folders made and links checked.
        if (normalised.find(L'/') != std::wstring::npos) {
            target->CreatePath(normalised);
            // A folder of the name that is a link out of the target folder is not written through.
            const std::string folder = Resolved(zToUTF8(zFilenameGetPath(zFromUTF8(target->GetFolder()) + L"/" + normalised)));
            // The slash added to the root makes the prefix test stop at a whole folder name: with
            // root "/out", "/out/a" passes while "/out2" does not.
            if (!root.empty() && !folder.empty() && folder != root && folder.rfind(root + "/", 0) != 0) {
                refused.push_back(zStrFormat(L"Entry %u: the output name \"%ls\" leaves the target folder",
                                             (unsigned)entry->GetID(), normalised.c_str()));
                ++report.nFailed;
                continue;
            }
        }
        const std::string xml = zRawXMLOfEntry(entry, withIDs);
        // Script memory is given back as the export goes: after every named entry, else now
        // and then (generation itself seldom runs a script).
        if (runScript || i % 1000 == 999)
            zcLua::CollectGarbage();
        // An entry without XML is passed over and counts neither as exported nor as failed.
        if (xml.empty())
            continue;
        if (target->WriteFileInTarget(zToUTF8(normalised), xml, false))
            ++report.nExported;
        else
            ++report.nFailed;
    }
    target->Done();
    progress.reset();
    // The target keeps its own messages for failed writes, so the loop above only counted those.
    // The refused names follow them in the list.
    for (int e = 0; e < target->GetNumErrors(); ++e)
        report.asErrors.push_back(target->GetError(e));
    report.asErrors.insert(report.asErrors.end(), refused.begin(), refused.end());
    report.sSettings = target->GetSettings();
    if (!silent)
        Inform(zRawXMLReportText(report));
    if (out)
        *out = report;
    return 1;
}

int zExport_RawXMLEntriesAsOneFile(const std::wstring& path, zcDocument* doc, const std::vector<zcEntry*>& entries)
{
    moLog("zExport_RawXMLEntriesAsOneFile");
    const bool withIDs = OutputEntryIDs();
    if (zcOptions* options = zGetOptions()) {
        options->AddProperty(zTYPE_BOOL, L"/Exporters/XML", L"OutputElementIDs", L"OFF",
                             L"Output element IDs if exporter supports it e.g. XML [Default: ON]");
        options->AddProperty(zTYPE_BOOL, L"/Exporters/XML", L"SingleCombinedTopLevelElement", L"OFF",
                             L"Import/Export single top-level root element for Zedra Dictionary+Section elements "
                             L"combined [Default: OFF]");
        options->AddProperty(zTYPE_BOOL, L"/Exporters/XML", L"IndentWhitespace", L"ON",
                             L"Output XML indent whitespace [Default: ON]");
    }
    if (!doc || path.empty())
        return -1;
    if (ZSOFTASSERT(doc->GetDictionary() != nullptr, "pDoc->GetDictionary()"))
        return -1;
    zcFileOutStream file(path, true);  // aside; Commit renames it into place
    if (!file.IsOpened())
        return -1;
    zcExportInfoScope info;
    info.Set(L"AllowXMLTransforms", L"true");
    // Gives an empty name when there is no DTD or no element with this ID, which the callers below
    // treat as "not defined".
    auto tagName = [doc](moID id) {
        zcElement* elem = doc->GetDTD() ? doc->GetDTD()->GetElementByID(id) : nullptr;
        std::wstring name = elem ? elem->GetName() : L"";
        if (!name.empty())
            zMakeValidXMLName(name);
        return zToUTF8(name);
    };
    // The dictionary element falls back to "xml" because the file needs a root; a missing section
    // element is simply left out. One section element encloses the entries of all sections, since
    // the list is flat.
    const std::string dictTag = tagName(1).empty() ? std::string("xml") : tagName(1);
    const std::string sectionTag = tagName(2);
    file.Write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    file.Write("<" + dictTag + ">\n");
    if (!sectionTag.empty())
        file.Write("<" + sectionTag + ">\n");
    std::unique_ptr<zcProgress> progress = entries.size() >= 2 ? zXMLExportProgress() : nullptr;
    if (progress)
        progress->Init(L"Raw XML export", L"-", (int)entries.size(), kProgressFlags);
    const int count = (int)entries.size();
    for (int i = 0; i < count; ++i) {
        zcEntry* entry = entries[(size_t)i];
        if (!zRequestLoadSafe(entry)) {
            Inform(L"There was a problem loading the current entry. Please try again.");
            return -1;  // the file is discarded: an earlier one stays as it was
        }
        if (progress && progress->ShouldUpdate() && !progress->Update(i, ProgressText(i, count, entry))) {
            // Returning without Commit discards the unfinished file.
            moLog("WEBDAV: Export cancelled by user");
            return 0;
        }
        file.Write(zRawXMLOfEntry(entry, withIDs));
        file.Write("\n");
        // Collects after every 1000 entries, the first time at i = 999.
        if (i % 1000 == 999)
            zcLua::CollectGarbage();
    }
    if (!sectionTag.empty())
        file.Write("</" + sectionTag + ">\n");
    file.Write("</" + dictTag + ">\n");
    progress.reset();
    // The XSLT passes below open the export by its path, so the file has to be renamed into place
    // first.
    if (!file.Commit())
        return -1;
    std::wstring report;
    zOptionallyDoXSLTTransforms(doc, path, report);
    moLog("Export done");
    return 1;
}

namespace {

/// The folder target of an export with a given path (unattended, scripts).
class CGivenFolderTarget : public CExportTargetDisk
{
public:
    explicit CGivenFolderTarget(const std::wstring& folder) { SetFolder(zToUTF8(folder)); }
};

// Takes the folder from the request if it has one, else lets the writer ask for it. The local
// target must outlive the call, which borrows it.
int ToFolder(zcDocument* doc, const std::vector<zcEntry*>& entries, void* extra)
{
    if (const std::wstring* path = zExportTargetPath(extra)) {
        CGivenFolderTarget target(*path);
        return zExport_RawXMLEntries(doc, entries, &target, false);
    }
    return zExport_RawXMLEntries(doc, entries, nullptr, false);
}

}  // namespace

int zExport_RawXML(zcDocument* doc, const SExportOptions& options, void* extra)
{
    moLog("zExport_RawXML");
    moLog("RAWXMLEXPORT: Get entries");
    const int loaded = zRequestLoadAll(nullptr, true, nullptr, nullptr);
    // Anything below 1 goes back to the caller unchanged, and no list is built.
    if (loaded < 1)
        return loaded;
    moLog("RAWXMLEXPORT: LoadAll done, now building entry list");
    std::vector<zcEntry*> entries;
    if (!zRawXMLEntryList(doc, options, entries))
        return 0;
    moLog("RAWXMLEXPORT: NumEntries to export: %d", (int)entries.size());
    return ToFolder(doc, entries, extra);
}

int zExport_RawXMLAsOneFile(zcDocument* doc, const SExportOptions& options, void* extra)
{
    moLog("zExport_RawXMLAsOneFile");
    std::wstring path;
    // The path is settled before the load, so a user who cancels the file dialogue does not wait
    // for all entries.
    if (const std::wstring* given = zExportTargetPath(extra))
        path = *given;
    else if (!zGetXMLExportDialogs().pChooseOneFile || !zGetXMLExportDialogs().pChooseOneFile(path))
        return 0;
    const int loaded = zRequestLoadAll(nullptr, true, nullptr, nullptr);
    if (loaded < 1)
        return loaded;
    std::vector<zcEntry*> entries;
    if (!zRawXMLEntryList(doc, options, entries))
        return 0;
    return zExport_RawXMLEntriesAsOneFile(path, doc, entries);
}

int zExport_RawXMLEntry(zcDocument* doc, const SExportOptions&, void* extra)
{
    moLog("zExport_RawXMLEntry");
    auto* context = dynamic_cast<zcZedraAppContext*>(zApp());
    const int selected = context ? context->nSelectedSection : -1;
    // The index is checked against both ends before it is used, as -1 stands for no context.
    if (!context || selected < 0 || selected >= (int)context->aSections.size())
        return 0;
    // The cast gives null both for no selection and for a selected node that is not an entry.
    auto* entry = dynamic_cast<zcEntry*>(context->aSections[(size_t)selected].pSelectedEntry);
    if (!entry) {
        Inform(L"Please select the entry that you wish to publish");
        return 0;
    }
    return ToFolder(doc, {entry}, extra);
}

namespace {

// Works byte by byte; UTF-8 sequences pass through unchanged because the replaced characters are
// all ASCII. Quotes are kept, so the result suits element text, not attribute values.
std::string DisplayEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case ' ': out += "&nbsp;"; break;
        case '\t': out += "&nbsp;&nbsp;&nbsp;&nbsp;"; break;
        case '\n': out += "<br/>"; break;
        default: out += c;
        }
    }
    return out;
}

/// One pass's output as a display block, its lines tidied (declaration, double spaces and tabs
/// dropped, empty lines skipped).
std::string PassBlock(int k, const std::string& bytes)
{
    std::string block = zStrFormat8("<b>XSLT(%d):</b>", k) + "<br/>";
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        // The erased length 21 is that of the searched declaration, so change both together. A
        // declaration with an encoding does not match and is shown.
        for (size_t at; (at = line.find("<?xml version=\"1.0\"?>")) != std::string::npos;)
            line.erase(at, 21);
        std::string collapsed;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\t' || line[i] == '\r')
                continue;
            // Each pair of spaces becomes one, which halves the indentation: four spaces give two,
            // three also give two.
            if (line[i] == ' ' && i + 1 < line.size() && line[i + 1] == ' ')
                ++i;
            collapsed += line[i];
        }
        if (collapsed.empty())
            continue;
        block += DisplayEscape(collapsed) + "<br/>";
    }
    return block + "<br/>";
}

}  // namespace

void zGenerateEntryXMLViewTree(zcDocument* doc, zcEntry* entry, std::string& html)
{
    CExportTargetDiskTemp target;
    if (!target.SetOptions() || !target.Init()) {
        html += DisplayEscape("Error initializing export target.");
        return;
    }
    zExport_RawXMLEntries(doc, {entry}, &target, true);
    // The writer's result is not looked at; an empty last path means no file was written, and html
    // is then left as it was.
    const std::wstring path = target.GetLastPath();
    if (path.empty())
        return;
    std::wstring report;
    zOptionallyDoXSLTTransforms(doc, path, report);
    std::string view = DisplayEscape(target.GetLastContent());
    std::wstring name = path;
    for (int k = 1;; ++k) {
        // The suffix is added once per pass: "57.xml_transformed.xml", then
        // "57.xml_transformed.xml_transformed.xml". The first name not found ends the loop.
        name += L"_transformed.xml";
        if (!zFileExists(name))
            break;
        std::string bytes;
        if (!zReadFileBytes(name, bytes))
            continue;  // stays on disk; the counter still grows
        zRmFile(name);
        // Each block goes in front, so the last pass ends up on top and the raw XML at the bottom.
        view = PassBlock(k, bytes) + view;
    }
    if (!report.empty())
        view = "<b>XSLT:</b>" + DisplayEscape(" " + zToUTF8(report)) + "<br/><br/>" + view;
    html += view;
}
