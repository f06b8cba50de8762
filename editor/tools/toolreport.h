// Report files of the batch tools: written once, under a name nobody else holds.
#pragma once

#include <string>

/// "<prefix> YYYY-MM-DD HH-MM-SS.txt" for the current local time.
std::wstring zToolReportName(const std::wstring& prefix);

/// Creates `folder` (one level) when missing and writes `text` as UTF-8 into a new file `name`
/// there, never over an existing file; when that fails, into a new file of the process's private
/// temporary folder. Returns the path written, or "" (with `error` saying why) when neither could
/// be written; nothing half-written is left behind.
std::wstring zWriteToolReport(const std::wstring& folder, const std::wstring& name, const std::wstring& text,
                              std::wstring& error);

/// The same with `bytes` (UTF-8 already) written as they are.
std::wstring zWriteToolReport(const std::wstring& folder, const std::wstring& name, const std::string& bytes,
                              std::wstring& error);
