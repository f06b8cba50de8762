#pragma once
// CImporterCSV: the storage driver that imports a CSV or text file into a language section: the
// selected section of the open document (merge) or the first section of a new dictionary. Columns
// are assigned to fields in the CSV import dialog; rows update entries (by "{Entry ID}" or by
// headword) or create them; cross-references are linked after the last row.
//
// Contract: the run is split around the document's write lock. PrepareLoad (lock free) shows the
// dialog, reads the whole file once to count its records (a quote left open at the end, a NUL or
// undecodable bytes, an over-long record refuse the file with the line, nothing changed) and asks
// for confirmation. LoadMerge (under the lock) imports the rows; Cancel in the progress display
// stops between rows and keeps the rows done. FinishLoad (lock free) shows one summary with the
// counts, where a cancelled run stopped, the unresolved cross-references and the row warnings.
// Every window goes through CSVImportUI; without one the driver refuses to run.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "editor/formats/csvrowimport.h"
#include "editor/formats/csvsettings.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"

class zcIORegistry;
class zcLanguage;
class zcProgress;

/// The windows of a CSV import. The program installs its own (zSetCSVImportUIFactory); tests
/// install answers of their own.
class CSVImportUI
{
public:
    virtual ~CSVImportUI() = default;
    /// The import dialog for the document: true on OK with the settings, the separator and the
    /// qualifier as the user left them (the defaults file is written on OK).
    virtual bool AskSettings(zcDocument* doc, CSVImportSettings& settings, std::wstring& separator,
                             std::wstring& qualifier) = 0;
    /// A Yes/No question, No the default; true for Yes.
    virtual bool Confirm(const std::wstring& text) = 0;
    virtual void ShowError(const std::wstring& text) = 0;
    virtual void ShowSummary(const std::wstring& text) = 0;
    /// A progress display with a Cancel button for the row loop; may be null.
    virtual std::unique_ptr<zcProgress> StartProgress(const std::wstring& title) = 0;
};
using CSVImportUIFactory = std::function<std::unique_ptr<CSVImportUI>()>;
/// Installs the factory every new driver takes its windows from (empty: none).
void zSetCSVImportUIFactory(CSVImportUIFactory factory);

class CImporterCSV : public zcIO
{
public:
    CImporterCSV();
    ~CImporterCSV() override;

    int OpenDatasource(const std::wstring& path) override;
    std::wstring GetDatasource() const override { return m_sPath; }
    int PrepareLoad(bool merge) override;
    int LoadDictionary(int& progress, std::wstring& status) override;
    int LoadMerge(int& progress, std::wstring& status) override;
    void FinishLoad() override;

    /// The text file the run reads (the data source itself; the workbook importer its conversion).
    virtual std::wstring GetImportFilePath() const { return m_sPath; }

    /// Replaces the windows the driver took from the factory.
    void SetUI(std::unique_ptr<CSVImportUI> ui) { m_pUI = std::move(ui); }
    /// Section index the merge goes into (the selected section by default).
    void SetTargetSection(int index) { m_nSection = index; }

    // What the last run did (for the summary and for callers).
    int GetEntryCounter() const { return m_Row.nEntryCounter; }
    uint64_t GetRecordCount() const { return m_nRecords; }
    /// The row the user stopped at (0: not stopped).
    uint64_t GetStoppedAtRow() const { return m_nStoppedAt; }
    int GetUnresolvedReferences() const { return m_nUnresolved; }
    const CSVImportWarnings& GetWarnings() const { return m_Row.Warnings; }
    /// The summary text FinishLoad shows.
    std::wstring GetSummaryText() const;

protected:
    std::wstring m_sPath;

private:
    zcLanguage* TargetSection() const;
    int Refuse(const std::wstring& text);
    std::unique_ptr<CSVImportUI> m_pUI;
    CSVImportSettings m_Settings;
    std::wstring m_sSeparator;
    wchar_t m_cQualifier = 0;
    int m_nSection = -1;
    bool m_bPrepared = false;
    bool m_bRan = false;
    zcLanguage* m_pLanguage = nullptr;
    uint64_t m_nRecords = 0;
    uint64_t m_nStoppedAt = 0;
    int m_nUnresolved = 0;
    CSVRowContext m_Row;
};

/// Registration: GUID {E829BFD6-E40C-4EEA-8010-E6B6181CB3A4}, tag "csv", flags
/// IOFLAG_IMPORT | IOFLAG_MERGEONLY | IOFLAG_RECENT (2208), the caption and selector given.
bool zRegisterCSVImporter(zcIORegistry* registry, const std::wstring& caption, IO_SELECTDATASOURCE select);
extern const wchar_t* const CSVIMPORTER_GUID;
