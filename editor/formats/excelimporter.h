#pragma once
// CImporterExcel: the spreadsheet import. OpenDatasource converts the workbook (.xlsx or .xls,
// platform/spreadsheet.h) into a temporary UTF-8 CSV file in the process's private folder; from
// then on it is the CSV import (same dialog, run and summary) reading that file.
//
// Contract: a workbook that cannot be read in full is refused at OpenDatasource with the load
// error "Could not read workbook: <reason>" (-1): nothing is imported and no temporary file stays.
// The temporary file goes with the driver.
#include <string>

#include "editor/formats/csvimporter.h"

class CImporterExcel : public CImporterCSV
{
public:
    CImporterExcel() = default;
    ~CImporterExcel() override;

    int OpenDatasource(const std::wstring& path) override;
    std::wstring GetImportFilePath() const override { return m_sTempCSVPath; }

private:
    std::wstring m_sTempCSVPath;
};

/// Registration: GUID {EEFA55B1-D68D-453F-9AAC-EB9BEF88B266}, tag "excel", flags 2208 like the CSV
/// import, caption "Excel file [beta]", the selector given.
bool zRegisterExcelImporter(zcIORegistry* registry, IO_SELECTDATASOURCE select);
extern const wchar_t* const EXCELIMPORTER_GUID;
