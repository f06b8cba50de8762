/*
 * Imports a spreadsheet by converting it to a temporary CSV file, which the inherited CSV import
 * then reads through GetImportFilePath. OpenDatasource has to succeed first, since it creates that
 * file and sets its path; the destructor removes the file again.
 */
#include "editor/formats/excelimporter.h"

#include "Shared/localisation/translate.h"
#include "platform/spreadsheet.h"
#include "quendle/base/log.h"
#include "quendle/text/guid.h"
#include "quendle/text/path.h"

const wchar_t* const EXCELIMPORTER_GUID = L"{EEFA55B1-D68D-453F-9AAC-EB9BEF88B266}";

namespace {

zcIO* AllocateExcelImporter()
{
    // Each call makes a separate importer, so imports do not share a temporary path.
    return new CImporterExcel;
}

}  // namespace

CImporterExcel::~CImporterExcel()
{
    if (!m_sTempCSVPath.empty() && zFileExists(m_sTempCSVPath))
        zRmFile(m_sTempCSVPath);
}

int CImporterExcel::OpenDatasource(const std::wstring& path)
{
    m_sPath = path;
    std::string csv;
    std::wstring error;
    // Conversion comes before the temporary file is created, so an unreadable workbook leaves
    // nothing to clean up.
    if (!zcControlExcel::ConvertToCSV(path, csv, error)) {
        const std::wstring text = zTranslate("IMPORTEXCEL_UNREADABLE") + L": " + error;
        moLog(L"CImporterExcel: %ls (%ls)", text.c_str(), path.c_str());
        AddLoadErrorW(text.c_str());
        return -1;
    }
    moLog("Create temp file");
    m_sTempCSVPath = zCreateTempFile(L"zdExcl.csv");
    if (m_sTempCSVPath.empty()) {
        moLog("Failed to create temp file");
        AddLoadErrorW(L"Failed to create temp file");
        return -1;
    }
    // With a byte-order mark, so that the run reads it as UTF-8 whatever the default encoding.
    if (!zWriteFileAtomic(m_sTempCSVPath, "\xEF\xBB\xBF" + csv)) {
        // The path is cleared along with the file, so that GetImportFilePath does not name a
        // deleted file and the destructor has nothing left to do.
        zRmFile(m_sTempCSVPath);
        m_sTempCSVPath.clear();
        AddLoadErrorW(L"Failed to write temp file");
        return -1;
    }
    return 1;
}

bool zRegisterExcelImporter(zcIORegistry* registry, IO_SELECTDATASOURCE select)
{
    if (!registry)
        return false;
    return registry->RegisterIO(zStringToGUID(EXCELIMPORTER_GUID), IOFLAG_IMPORT | IOFLAG_MERGEONLY | IOFLAG_RECENT,
                                L"excel", L"Excel file [beta]", &AllocateExcelImporter, select);
}
