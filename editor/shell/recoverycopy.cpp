/*
 * Names and writes a recovery copy of a document. The caller supplies the base name, normally from
 * zRecoveryBaseName; zWriteRecoveryCopy then makes sure the folder exists, picks a free path in it
 * and exports there. The path is handed back only after the export succeeded.
 */
#include "editor/shell/recoverycopy.h"

#include <cstdio>

#include "editor/shell/datasourcetext.h"
#include "quendle/io/exportoptions.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/path.h"

std::wstring zRecoveryBaseName(const std::wstring& datasource, const std::wstring& title)
{
    std::wstring base;
    const std::wstring source = zParseDatasourceString(zStripDatasourcePassword(datasource)).sDatasource;
    if (!source.empty())
        base = zFilenameGetNameWithoutExt(source);  // wide paths never pass through the locale
    if (base.empty())
        base = title;
    if (base.empty())
        base = L"Untitled";
    return zMakeValidFilename(base);
}

std::wstring zRecoveryCopyPath(const std::wstring& folder, const std::wstring& base, const std::tm& local)
{
    wchar_t stamp[64];
    // std::tm counts years from 1900 and months from 0, so tm_year 125 with tm_mon 0 prints as
    // 2025-01.
    std::swprintf(stamp, 64, L"%04d-%02d-%02d %02dh%02dm%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    const std::wstring stem = L"Recovery - " + base + L" (" + stamp + L")";
    // The first try uses the plain stem, and n = 2 appends " 2". The loop ends only at a name that
    // is free.
    for (int n = 1;; ++n) {
        std::wstring name = n == 1 ? stem : stem + L" " + std::to_wstring(n);
        name += L".zddict";
        zMakeValidFilename(name);
        const std::wstring p = zPathCombine(folder, name);
        // A folder of the same name would block the file too, so both kinds are tested.
        if (!zFileExists(p) && !zFolderExists(p))
            return p;
    }
}

bool zWriteRecoveryCopy(zcDocument* doc, const std::wstring& folder, const std::wstring& base,
                        const std::tm& local, std::wstring& path, std::wstring& error)
{
    // Cleared first, so that a failed call never leaves an earlier path behind.
    path.clear();
    if (!doc) {
        error = L"no document";
        return false;
    }
    if (folder.empty() || !zEnsureFolderTreeExists(folder) || !zFolderExists(folder)) {
        error = L"the backups folder \"" + folder + L"\" cannot be created";
        return false;
    }
    const std::wstring target = zRecoveryCopyPath(folder, base, local);
    zcZedraFile file;
    file.SetDoc(doc);
    SExportOptions options;
    if (file.ExportDictionary(target, options) < 0) {
        // The first recorded save error is reported, with a general text when none was recorded.
        error = file.GetNumSaveErrors() > 0 ? file.GetSaveError(0).first : std::wstring(L"the copy could not be written");
        return false;
    }
    path = target;
    return true;
}
