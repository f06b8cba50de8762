/*
 * Exports entries to UTF-8 files, one record per line, as text, XML or HTML. An export first gets
 * its output file, then writes one record for each DoStuffToEntry call, and DoStuffPostAll closes
 * the file and gives it its final name. The batch hands these calls on to its children. The
 * snapshot export prepares a time-stamped folder with a metadata file and adds one child export
 * per chosen format, so SetFormats has to come before its InitialConfigure.
 */
#include "editor/filtering/exportactions.h"

#include <cstdio>

#include "Shared/options/appoptions.h"
#include "quendle/base/datetime.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/textfile.h"
#include "quendle/text/utf.h"

// An open file here means that DoStuffPostAll did not finish the export; the partial file is
// removed and the target name stays untouched.
zcEntryListActionExport::~zcEntryListActionExport()
{
    if (m_pFile) {
        fclose(m_pFile);
        zRmFile(m_sTempPath);
    }
}

// An empty path from the host ends the configuration with false before a file is created.
bool zcEntryListActionExport::InitialConfigure(zcDocument*, zcProperties*)
{
    const std::wstring path = m_pHost->AskSavePath(L"*.txt", L"Output.txt");
    return !path.empty() && CreateOutput(path);
}

// Writes beside the target, "Output.txt.part" for "Output.txt", so a broken-off export does not
// appear under the real name and the final rename stays within one folder.
bool zcEntryListActionExport::CreateOutput(const std::wstring& path)
{
    m_sPath = path;
    m_sTempPath = path + L".part";
    m_pFile = zCreateUTF8TextFile(m_sTempPath, false);
    if (!m_pFile)
        m_pHost->Tell(L"The file could not be created: " + m_sTempPath);
    return m_pFile != nullptr;
}

// The result must hold no line break, because DoStuffToEntry ends each record with one. Each mode
// removes or encodes breaks in its own way.
std::string zcEntryListActionExport::FormatRecord(zcEntry* entry)
{
    std::wstring text;
    if (m_nMode == zEXPORT_TEXT) {
        text = m_pHost->GetEntryText(entry);
        // The pair goes first; otherwise one Windows line break would turn into two blanks.
        zStrReplaceW(text, L"\r\n", L"\n");
        zStrReplaceW(text, L"\r", L"\n");
        zStrReplaceW(text, L"\n", L" ");
        zStrTrim(text);
        // Repeated because one replacement of pairs only halves a run: eight blanks become 4, 2,
        // then 1.
        for (int i = 0; i < 3; ++i)
            zStrReplaceW(text, L"  ", L" ");
    } else if (m_nMode == zEXPORT_XML) {
        // Converted once, its line breaks written as references on the way (most entries have none).
        const std::string xml = zToUTF8(entry->GenerateXML(true, false, true));
        // CR and LF are encoded separately, so "a\r\nb" becomes "a&#13;&#10;b" and a parser gets
        // the exact characters back. Searching the UTF-8 bytes is fine, as neither value occurs
        // inside a multi-byte character.
        std::string record = m_bOutputEntryID ? std::to_string(entry->GetID()) + "\t" : std::string();
        record.reserve(record.size() + xml.size());
        size_t from = 0;
        for (size_t at = xml.find_first_of("\r\n"); at != std::string::npos; at = xml.find_first_of("\r\n", from)) {
            record.append(xml, from, at - from).append(xml[at] == '\r' ? "&#13;" : "&#10;");
            from = at + 1;
        }
        return record.append(xml, from, std::string::npos);
    } else {
        // A line break in text stays one ("&#10;"); inside a tag it is a blank.
        const std::wstring html = zFromUTF8(m_pHost->GenerateNodeHTML(entry));
        bool inTag = false;
        for (size_t i = 0; i < html.size(); ++i) {
            const wchar_t c = html[i];
            if (c == L'<')
                inTag = true;
            else if (c == L'>')
                inTag = false;
            // Drops the CR of a pair and lets the LF write the single replacement, so "a\r\nb"
            // gives "a&#10;b"; a lone CR is handled like an LF.
            if (c == L'\r' && i + 1 < html.size() && html[i + 1] == L'\n')
                continue;
            if (c == L'\r' || c == L'\n')
                text += inTag ? L" " : L"&#10;";
            else
                text += c;
        }
    }
    std::string record = m_bOutputEntryID ? std::to_string(entry->GetID()) + "\t" : std::string();
    return record + zToUTF8(text);
}

void zcEntryListActionExport::DoStuffToEntry(zcDocument*, zcEntry* entry, unsigned)
{
    if (!m_pFile)
        return;
    const std::string line = FormatRecord(entry) + "\n";
    // A short write is only remembered; the run goes on and DoStuffPostAll tells the user once
    // instead of once per entry.
    if (fwrite(line.data(), 1, line.size(), m_pFile) != line.size())
        m_bWriteFailed = true;
}

void zcEntryListActionExport::DoStuffPostAll(zcDocument*)
{
    if (!m_pFile)
        return;
    // Closing flushes the buffer, so a full disk may show only here. The pointer is cleared at
    // once to keep the destructor from closing the file again.
    const bool closed = fclose(m_pFile) == 0;
    m_pFile = nullptr;
    // The rename is reached only after a good close and complete writes; in each failing case the
    // partial file is deleted.
    if (!closed || m_bWriteFailed || std::rename(zToUTF8(m_sTempPath).c_str(), zToUTF8(m_sPath).c_str()) != 0) {
        zRmFile(m_sTempPath);
        m_pHost->Tell(L"The export could not be written to " + m_sPath);
    }
}

void zcActionEntriesBatch::DoStuffToEntry(zcDocument* doc, zcEntry* entry, unsigned pass)
{
    for (auto& child : m_apChildren)
        child->DoStuffToEntry(doc, entry, pass);
}

// Each child closes and renames its own file, so the call has to reach them all.
void zcActionEntriesBatch::DoStuffPostAll(zcDocument* doc)
{
    for (auto& child : m_apChildren)
        child->DoStuffPostAll(doc);
}

// Replaces the earlier choice. Words are trimmed, compared case-sensitively and ignored when
// unknown. For "xml, text" the first word ends at 3, the second runs from 4 to the end at 9, and
// start becomes 10, which ends the loop.
void zcEntryListActionExportInsta::SetFormats(const std::wstring& list)
{
    m_bText = m_bHTML = m_bXML = false;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(L',', start);
        if (end == std::wstring::npos)
            end = list.size();
        const std::wstring word = zStrTrimmed(list.substr(start, end - start));
        if (word == L"xml")
            m_bXML = true;
        else if (word == L"text")
            m_bText = true;
        else if (word == L"html")
            m_bHTML = true;
        start = end + 1;
    }
}

// One "key=value" line per key. CreatedBy stays empty without a document, user manager or current
// user.
std::string zFormatHistoryMetadata(zcDocument* doc, const zcDateTime& created)
{
    std::wstring user;
    if (zcUserManager* users = doc ? doc->GetUserManager() : nullptr)
        if (zcUser* current = users->GetCurrentUser())
            user = current->GetName();
    // In key order.
    const std::pair<const char*, std::wstring> keys[] = {
        {"Comments", L""},
        {"CreatedBy", user},
        {"Description", L""},
        {"DocumentLastModifiedDate", L"-"},
        {"HistoryDate", L""},
        {"SnapshotCreatedDate", created.FormatISODate() + L" " + created.FormatISOTime()},
    };
    std::string out;
    for (const auto& [key, value] : keys)
        out += std::string(key) + "=" + zToUTF8(value) + "\n";
    return out;
}

// Returns true once at least one output file is open. The label is asked for first, so a cancel
// leaves nothing on disk.
bool zcEntryListActionExportInsta::InitialConfigure(zcDocument* doc, zcProperties* props)
{
    zcDebugInfo scope("zcEntryListActionExportInsta::InitialConfigure");
    zcLog::Log(L"zcEntryListActionExportInsta::InitialConfigure");
    std::vector<std::pair<std::wstring, std::wstring>> fields = {{L"Label", L"label"}};
    if (!m_pHost->AskTexts(L"Enter optional descriptive label to add to output folder name (or press enter to "
                           L"continue)",
                           L"Enter optional descriptive label for output folder name", fields))
        return false;
    std::wstring label = zStrTrimmed(fields[0].second);
    zMakeValidFilenameW(label);
    std::wstring folder = m_sBaseFolder.empty() ? GetDefaultAppDocumentsFolderStd() : m_sBaseFolder;
    zStrPathAppendW(folder, L"Snapshots");
    if (doc && doc->GetDictionary()) {
        std::wstring name = doc->GetDictionary()->GetAttributeSByID(ATTRID_DICT_NAME);
        zMakeValidFilenameW(name);
        // A name that is empty after cleaning leaves out this folder level.
        if (!name.empty())
            zStrPathAppendW(folder, name);
    }
    if (!zEnsureFolderTreeExists(folder)) {
        m_pHost->Tell(L"The folder could not be created: " + folder);
        return false;
    }
    // Taken once, so that the folder name and the metadata carry the same time.
    const zcDateTime now = zcDateTime::Now();
    std::wstring stamp = now.FormatISODate() + L" " + now.FormatISOTime();
    // A time written with colons would not be a valid file name on Windows.
    zMakeValidFilenameW(stamp);
    if (!label.empty())
        stamp += L" " + label;
    zStrPathAppendW(folder, stamp);
    if (!zEnsureFolderTreeExists(folder)) {
        m_pHost->Tell(L"The folder could not be created: " + folder);
        return false;
    }
    m_sFolder = folder;
    zcLog::LogStr("Writing metadata");
    std::string metadata;
    {
        // The lock covers only the reading of the document and is released before the file is
        // written.
        zcReadersWriterReadLock lock(doc->GetLock());
        metadata = zFormatHistoryMetadata(doc, now);
    }
    zWriteFileAtomic(zPathCombineW(folder, L"HistoryMetadata.txt"), metadata);
    const bool outputID = props && props->GetBool(L"/Exporters/Options", L"OutputEntryID", false);
    const struct
    {
        bool bOn;
        int nMode;
        const wchar_t* sFile;
        const char* sLog;
    } outputs[] = {
        {m_bXML, zEXPORT_XML, L"Snapshots.xml", "Write XML"},
        {m_bText, zEXPORT_TEXT, L"Snapshots.txt", "Write text"},
        {m_bHTML, zEXPORT_HTML, L"Snapshots.html", "Write HTML"},
    };
    for (const auto& o : outputs) {
        if (!o.bOn)
            continue;
        zcLog::LogStr(o.sLog);
        auto child = std::make_unique<zcEntryListActionExport>(m_pHost, o.nMode, outputID);
        // A child whose file cannot be created is dropped after the host has told the user; the
        // other formats still run.
        if (child->CreateOutput(zPathCombineW(folder, o.sFile)))
            AddChild(std::move(child));
    }
    // False when no format was chosen or no file could be opened; the folder and metadata file
    // exist by then and stay.
    return !m_apChildren.empty();
}
