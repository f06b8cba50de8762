#pragma once
// COnlineExporter: one online-publishing export run. It turns the document into the package of
// numbered SQL batch files and "styles.css" in the output folder. Questions, the password prompt
// and visible errors go through zcOnlineExportUI, progress through the export options' progress.
//
// Contract:
// - The document is never changed: entries are rendered with the run's own copy of the style set.
// - Everything that can refuse the run (the output folder, SQL settings, entry and title IDs) is
//   checked before any file is written, and so are the user's confirmations: a refusal or a No
//   leaves the folder as it was.
// - Results: 1 the package was written; 0 the user declined or cancelled (batch files written
//   before a cancel stay, without the closing script); -1 failed, with Error() naming why.
// - With a publish URL the written package is handed to the UI as a started upload. The URL is
//   checked before anything is written: https, or http to this machine; http to another host is
//   asked about every time (refused in unattended runs). A run started while an upload is still
//   running is refused with a message, before anything is written.
#include <functional>
#include <memory>
#include <unordered_map>
#include <string>
#include <vector>

#include "editor/publishing/onlinegenerator.h"
#include "editor/publishing/onlineoptions.h"
#include "editor/publishing/onlinesql.h"
#include "editor/publishing/sqlwriter.h"

class zcAttribute;
class zcDocument;
class zcOnlineUpload;
class zcEntry;
class zcLanguage;
class zcStyles;

/// What the run asks of the user.
class zcOnlineExportUI
{
public:
    virtual ~zcOnlineExportUI() = default;
    /// False in unattended runs: no question and no password prompt is shown.
    virtual bool IsInteractive() const = 0;
    /// A Yes/No question with No as the default; true for Yes.
    virtual bool Confirm(const std::wstring& text) = 0;
    /// Asks for the publish password (masked); false when cancelled.
    virtual bool AskPassword(std::wstring& password) = 0;
    /// A message the user must see (logged in unattended runs).
    virtual void ShowMessage(const std::wstring& text) = 0;
    /// Takes the started upload of the package and sees it to its end. Here: waits for it,
    /// shows the report of a finish with errors, then runs the upload hook.
    virtual void Upload(std::unique_ptr<zcOnlineUpload> upload);
};

/// The property of the document's set that raises the title ID for each section.
extern const wchar_t* const kOnlineAutoIncrementTitleID;

class COnlineExporter
{
public:
    /// `record` may be null (the record's defaults); `options` is the run's export options.
    COnlineExporter(zcDocument* doc, const SOnlineExportOptions* record, const SExportOptions& options,
                    zcOnlineExportUI& ui);
    ~COnlineExporter();

    int Run();

    const std::wstring& Error() const { return m_sError; }
    /// The batch files of the run, in order.
    const std::vector<std::wstring>& Files() const { return m_Writer.Files(); }
    const zcOnlineEntryIDMap& EntryIDs() const { return m_EntryIDs; }
    const SOnlineExportOptions& Options() const { return m_Options; }

    /// The headword an entry is published with (plain text, before escaping).
    static std::wstring Headword(zcDocument* doc, zcEntry* entry);
    /// Whether the entry is published: not masked by `styles`, not matching the exclusion
    /// condition, complete (or incomplete entries included), passing the section's filter when
    /// the options use filters.
    static bool EntryPasses(zcDocument* doc, int section, zcEntry* entry, const SExportOptions& options,
                            const zcStyles* styles);

private:
    bool Fail(const std::wstring& text);
    /// 1 the publish URL may be used (or there is none), 0 the user declined, -1 refused.
    int CheckPublishURL();
    void Upload();
    bool Prepare();
    bool AssignIDs();
    bool AskUser();
    void LogSettings();
    bool WriteCSS();
    /// 1 written, 0 cancelled, -1 failed.
    int ExportSection(int index, zcLanguage* section);
    bool WriteEntryList(int index, zcLanguage* section, const SExportOptions& sectionOptions, int& counter);
    /// The search tables of the section ("i", "j", "f", "g"); 1 written, 0 cancelled, -1 failed.
    int WriteIndexes(int index, zcLanguage* section, const SExportOptions& sectionOptions, int& counter);
    /// The attributes whose values feed the main index as field values.
    std::vector<zcAttribute*> IndexFields() const;
    /// The entry's text as the search tables take it.
    std::wstring IndexText(zcLanguage* section, zcEntry* entry) const;
    /// Reports progress when the dialog asks for an update (the text is made only then); false
    /// when the user cancelled.
    template <class F>
    bool Tick(int& counter, F&& text)
    {
        return !ProgressDue() || Report(counter, text());
    }
    bool ProgressDue() const;
    bool Report(int counter, const std::wstring& text);
    int64_t TitleIDOf(zcEntry* entry) const;
    int64_t EntryIDOf(zcEntry* entry) const;
    /// The ID of entry i of section s (0 for a missing entry).
    int64_t EntryIDAt(int s, int i) const { return m_aSectionIDs[(size_t)s][(size_t)i]; }

    zcDocument* m_pDoc;
    SOnlineExportOptions m_Options;
    zcOnlineExportUI& m_UI;
    COnlineSQLWriter m_Writer;
    zsOnlineSchema m_Schema;
    zcOnlineEntryIDMap m_EntryIDs;
    /// Where an entry stands, and its ID.
    struct zsPlace
    {
        int64_t nID;
        int nSection, nIndex;
    };
    std::unordered_map<const zcEntry*, zsPlace> m_Places;
    std::vector<std::vector<int64_t>> m_aSectionIDs;  ///< the same IDs by section and position
    std::map<unsigned, int64_t> m_TitleIDs;  ///< per entry node, when TitleIDQuery is set
    int64_t m_nTitleID = 0;
    int64_t m_nListPosition = 0;             ///< runs on across sections
    std::unique_ptr<zcStyles> m_pStyles;     ///< the run's copy of the style set
    std::vector<zcAttribute*> m_aExcluded;   ///< left out of the search tables
    std::wstring m_sFolder;
    std::wstring m_sError;
    int m_nProgressMax = 0;
};

/// The registry's GUID of the online-publishing exporter.
extern const wchar_t* const ONLINEEXPORTER_GUID_TEXT;

/// The registry's export function. `extra` is the export request whose record is the
/// SOnlineExportOptions the export command built (its defaults when null). 1 written, 0 declined
/// or cancelled, -1 failed (the reason goes into the request's errors). Questions go to the UI
/// that zSetOnlineExportUI installed, else nothing is asked (an unattended run).
int zExportOnlineDictionary(zcDocument* doc, const SExportOptions& options, void* extra);
/// Installs the UI of the next runs (not owned; null: unattended); returns the previous one.
zcOnlineExportUI* zSetOnlineExportUI(zcOnlineExportUI* ui);
