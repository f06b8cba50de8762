#pragma once
// Recovery copies: when a dirty document has to be dropped with nobody to ask (no-user-interaction
// mode), a complete native copy of it is written into the backups folder first, so changes are
// never lost silently.
#include <ctime>
#include <string>

class zcDocument;

/// The base name of a document's copies: the file name (without folder and extension) of its
/// data source, else its dictionary's title, else "Untitled"; always a valid file name.
std::wstring zRecoveryBaseName(const std::wstring& datasource, const std::wstring& title);

/// A path in `folder` that does not exist yet:
/// "Recovery - <base> (YYYY-MM-DD HHhMMmSS).zddict", with " 2", " 3" ... before the extension
/// when that name is taken.
std::wstring zRecoveryCopyPath(const std::wstring& folder, const std::wstring& base, const std::tm& local);

/// Writes `doc` as a native file into `folder` (created when missing), atomically. True with the
/// copy's path in `path`; false with a reason in `error`.
bool zWriteRecoveryCopy(zcDocument* doc, const std::wstring& folder, const std::wstring& base,
                        const std::tm& local, std::wstring& path, std::wstring& error);
