#pragma once
// The texts the editor shows after a load or save went wrong, and the load-error report file.
//
// Localised parts come from the localisation engine (g_LocEngine); a count is put into a
// translation by replacing its "%d" only, so a catalogue can never act as a format string.
#include <ctime>
#include <string>
#include <vector>

class zcDocument;
class zcEntry;

/// The most errors a report lists one by one.
constexpr int kReportedErrors = 8;

/// The load report: "DOC_LOAD_FAILED" (result < 0 with errors), "DOC_LOAD_FAILED_NO_REASONS_GIVEN"
/// (result < 0 without) or "DOC_LOAD_WARNINGS"; the first eight errors as "n.\ttext\n"; the
/// "DOC_LOAD_ERRORS_MORE" line with the total when there are more; "DOC_LOAD_ERROR_REPORT".
std::wstring zFormatLoadErrorReport(int result, const std::vector<std::wstring>& errors);

/// The save report: "DOC_SAVING_ERROR" and " <result>"; with errors "\n\n", the first eight as
/// "n.\ttext\n" and the "DOC_LOAD_ERRORS_MORE" line when there are more.
std::wstring zFormatSaveErrorReport(int result, const std::vector<std::wstring>& errors);

/// `translation` with its first "%d" replaced by `count` (the text unchanged without one).
std::wstring zInsertCount(const std::wstring& translation, int count);

/// "Load error report (<name>) (YYYY-MM-DD HHhMM).txt", made a valid file name.
std::wstring zLoadErrorReportFileName(const std::wstring& name, const std::tm& local);

/// Writes the load-error report into `folder` (created when missing): the line
/// `LOAD ERROR REPORT: "<full path>"`, an empty line, then one line per error, UTF-8, written
/// atomically. Returns the file's path, or empty when nothing could be written.
std::wstring zWriteLoadErrorReport(const std::wstring& folder, const std::wstring& name,
                                   const std::vector<std::wstring>& errors, const std::tm& local);

/// The lemma signs of the entries that hold text that is not valid markup (an error node: typed
/// text that did not parse), in section order, each entry once.
std::vector<std::wstring> zEntriesWithUnparsedText(zcDocument* doc);
/// The same among `entries` (top-level entries of the document; others are left out).
std::vector<std::wstring> zEntriesWithUnparsedText(const std::vector<zcEntry*>& entries);

/// The entries the next save of the document writes: the top-level entries marked changed or new,
/// taken from the document's entry journal when a driver keeps one (so that a save does not look
/// at every entry), else from a pass over the sections' entry flags.
std::vector<zcEntry*> zEntriesForNextSave(zcDocument* doc);

/// What a save says after writing such entries: that the text was kept as typed and the first
/// eight lemma signs as "n.\ttext\n" with the "DOC_LOAD_ERRORS_MORE" line when there are more.
/// Empty when `lemmas` is.
std::wstring zFormatUnparsedTextReport(const std::vector<std::wstring>& lemmas);
