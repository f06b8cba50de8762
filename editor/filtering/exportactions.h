#pragma once
// Batch actions that write entries out one record a line: plain text, HTML or native XML, each
// record "ID TAB text" (or the text alone), with the record's line breaks replaced (a blank in
// plain text and inside HTML tags, "&#10;" in XML and in HTML text) so that every record is one
// line that "LoadSnapshots" can read back and compare with the entry unchanged.
// Outputs are written aside and put in place when the run ends, cancelled or not. The instant
// snapshot backup bundles the three into a dated folder with a metadata file.
#include <memory>
#include <string>
#include <vector>

#include "editor/filtering/entryactions.h"

class zcDateTime;

enum zeEntryExportMode
{
    zEXPORT_TEXT = 0,
    zEXPORT_HTML = 1,
    zEXPORT_XML = 3,
};

class zcEntryListActionExport : public zcActionEntries
{
public:
    zcEntryListActionExport(zcBatchActionHost* host, int mode, bool outputEntryID)
        : m_pHost(host), m_nMode(mode), m_bOutputEntryID(outputEntryID)
    {
    }
    ~zcEntryListActionExport() override;
    std::wstring GetActionName() override { return L"Export"; }
    /// Asks for the output file and opens it; false when none was chosen or it cannot be made.
    bool InitialConfigure(zcDocument* doc, zcProperties* props) override;
    void DoStuffToEntry(zcDocument* doc, zcEntry* entry, unsigned pass) override;
    /// Puts the file in place.
    void DoStuffPostAll(zcDocument* doc) override;

    /// Opens `path` for the run (what InitialConfigure does after asking).
    bool CreateOutput(const std::wstring& path);
    /// The record of one entry, without its line end.
    std::string FormatRecord(zcEntry* entry);

private:
    zcBatchActionHost* m_pHost;
    int m_nMode;
    bool m_bOutputEntryID;
    std::wstring m_sPath, m_sTempPath;
    FILE* m_pFile = nullptr;
    bool m_bWriteFailed = false;
};

/// Runs its child actions, in order, on each entry and at the end (not their other steps).
class zcActionEntriesBatch : public zcActionEntries
{
public:
    std::wstring GetActionName() override { return L"Batch"; }
    void DoStuffToEntry(zcDocument* doc, zcEntry* entry, unsigned pass) override;
    void DoStuffPostAll(zcDocument* doc) override;
    void AddChild(std::unique_ptr<zcActionEntries> child) { m_apChildren.push_back(std::move(child)); }
    size_t GetNumChildren() const { return m_apChildren.size(); }

protected:
    std::vector<std::unique_ptr<zcActionEntries>> m_apChildren;
};

/// The instant snapshot backup: under <documents>/Snapshots/<dictionary name>/<date time[ label]>,
/// "HistoryMetadata.txt" and, by the formats chosen, "Snapshots.xml", "Snapshots.txt" and
/// "Snapshots.html".
class zcEntryListActionExportInsta : public zcActionEntriesBatch
{
public:
    explicit zcEntryListActionExportInsta(zcBatchActionHost* host) : m_pHost(host) {}
    std::wstring GetActionName() override { return L"ExportInsta"; }
    /// Asks for the label, makes the folder, writes the metadata and opens the outputs; false when
    /// the label is cancelled, a folder cannot be made or no output could be opened.
    bool InitialConfigure(zcDocument* doc, zcProperties* props) override;

    /// The formats from a comma-separated list ("xml", "text", "html"); other words are ignored.
    void SetFormats(const std::wstring& list);
    void SetFormats(bool text, bool html, bool xml)
    {
        m_bText = text;
        m_bHTML = html;
        m_bXML = xml;
    }
    /// The folder "Snapshots" goes into (default: the application's documents folder).
    void SetBaseFolder(const std::wstring& folder) { m_sBaseFolder = folder; }
    /// The run's own folder (after InitialConfigure).
    const std::wstring& GetFolder() const { return m_sFolder; }
    bool WritesText() const { return m_bText; }
    bool WritesHTML() const { return m_bHTML; }
    bool WritesXML() const { return m_bXML; }

private:
    zcBatchActionHost* m_pHost;
    bool m_bText = true, m_bHTML = true, m_bXML = false;
    std::wstring m_sBaseFolder, m_sFolder;
};

/// The metadata file's text: "key=value" lines in key order.
std::string zFormatHistoryMetadata(zcDocument* doc, const zcDateTime& created);
