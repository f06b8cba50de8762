// Pre-processing, the first stage of the rule-based importer: the replacement rules applied to
// every input file, each result written beside its file as "<file>.preprocessed".
//
// Contract:
// - Input files: the plain files that the wildcard pattern "folder/name-pattern" finds in its
//   folder (not below it), leaving out every file whose extension is exactly "preprocessed"
//   (case-sensitive), sorted by their UTF-16 code units. "*.*" and "*" find every file.
// - A source text is read whole with the core's byte-order-mark detection (UTF-8, UTF-16 with a
//   mark or recognisable without one); text without a mark that is not valid UTF-8 is read as
//   ISO-8859-1. Results are written as UTF-8 without a mark, each one atomically (written aside,
//   then renamed), so a failed or cancelled file keeps its earlier result.
// - The run reads the whole rule list first: a bad line is told and nothing is read or written.
//   With files found it asks first, naming the folder and the number of files. A file that cannot
//   be read, whose rule search the engine gives up on, or whose result cannot be written is
//   skipped and named in one message at the end. Cancel in the progress display stops before the
//   current file is written.
#pragma once

#include <string>
#include <vector>

class zcImporterDialogue;
class zcProgress;

// The input files of `pattern`; with `preprocessed` the ".preprocessed" results of those files
// that exist (the files that pattern + ".preprocessed" finds), same order.
std::vector<std::wstring> zImporterInputFiles(const std::wstring& pattern, bool preprocessed);

// The text of a source file; false when it cannot be read.
bool zReadSourceText(const std::wstring& path, std::wstring& text);

struct zsPreprocessResult {
  bool bRulesRead = false;            // the rule list was read (false: its error was told)
  bool bAsked = false;                // the user was asked to go on
  bool bCancelled = false;            // declined or cancelled in the progress display
  std::vector<std::wstring> aWritten; // results written
  std::vector<std::wstring> aFailed;  // inputs skipped, with the reason
};

// Runs the stage with the rule text and the input pattern (`progress` may be null).
zsPreprocessResult zRunPreprocessing(const std::wstring& ruleText, const std::wstring& inputPattern,
                                     zcImporterDialogue& dialogue, zcProgress* progress);
