/*
 * Rewrites source text files by a list of replacement rules and stores each result as UTF-8 in a
 * sibling file. The rules are read first, then the input files are listed and sorted, and the user
 * is asked once before any file is opened. Each file is then decoded, passed through the rules in
 * memory and written only if all of them succeeded. A failure is collected and the next file is
 * tried, whereas a cancellation ends the run.
 */
#include "editor/formats/preprocessing.h"

#include <algorithm>
#include <utility>

#include "editor/formats/importerdialogue.h"
#include "editor/formats/replacementrules.h"
#include "quendle/base/log.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/encoding.h"
#include "quendle/text/format.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

void zcImporterDialogue::Warn(const std::wstring& warning) { moLogVisibleWarningStr(warning); }

std::vector<std::wstring> zImporterInputFiles(const std::wstring& pattern, bool preprocessed) {
  const std::wstring folder = zFilenameGetPath(pattern);
  std::wstring name = zFilenameGetNameWithoutPath(pattern);
  // The suffix is appended to this name below, so "*.*" gives the search "*.preprocessed" instead
  // of "*.*.preprocessed".
  if (name == L"*.*") name = L"*";
  std::vector<std::wstring> found;
  zFindAllFiles(folder, preprocessed ? name + L".preprocessed" : name, found, false);
  // Earlier results lie in the same folder and can match a wide pattern; left in, they would be
  // processed again and gain a second suffix.
  if (!preprocessed)
    found.erase(std::remove_if(found.begin(), found.end(),
                               [](const std::wstring& p) { return zFilenameGetExt(p) == L"preprocessed"; }),
                found.end());
  // Plain comparison of UTF-16 code units.
  std::vector<std::pair<std::u16string, std::wstring>> keyed;
  keyed.reserve(found.size());
  // std::move is only a cast here, so the key is converted from the intact path before
  // emplace_back builds the pair and takes the string. The order is case-sensitive: "B.txt" (0x42)
  // comes before "a.txt" (0x61).
  for (std::wstring& p : found) keyed.emplace_back(moWStringToUTF16(p), std::move(p));
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::wstring> out;
  out.reserve(keyed.size());
  for (auto& k : keyed) out.push_back(std::move(k.second));
  return out;
}

bool zReadSourceText(const std::wstring& path, std::wstring& text) {
  text.clear();
  std::string bytes;
  if (!zReadFileBytes(path, bytes)) return false;
  int encoding = zDetectEncoding(bytes.data(), bytes.size(), zENCODING_ISO8859_1);
  // The byte order mark is skipped in the validity check and in both decoding branches, so it
  // never reaches the rules, where it could keep a pattern from matching at the start of the text.
  const size_t mark = zBOMSize(zDetectBOM(bytes.data(), bytes.size()));
  // The detection forgives a sequence cut at the end, as of a file's head; here it is the end.
  if (encoding == zENCODING_UTF8 && !zIsValidUTF8(std::string_view(bytes).substr(mark))) encoding = zENCODING_ISO8859_1;
  if (encoding == zENCODING_UTF8) {
    zFromUTF8Append(std::string_view(bytes).substr(mark), text);
  } else {
    bytes.erase(0, mark);
    text = moMBToWC(bytes, encoding);
  }
  return true;
}

zsPreprocessResult zRunPreprocessing(const std::wstring& ruleText, const std::wstring& inputPattern,
                                     zcImporterDialogue& dialogue, zcProgress* progress) {
  zsPreprocessResult result;
  moLog("Parse preprocessing rules");
  zcReplacementRules rules;
  std::wstring error;
  if (!rules.Read(ruleText, PREPROCESS_BAD_RULE_FORMAT, error)) {
    dialogue.Tell(error);
    return result;
  }
  result.bRulesRead = true;
  moLog("Alphabetically sort files");
  const std::vector<std::wstring> files = zImporterInputFiles(inputPattern, false);
  // Returning here leaves bRulesRead true and bAsked false, which lets a caller tell "no files"
  // from a bad rule or a refusal.
  if (files.empty()) return result;
  result.bAsked = true;
  if (!dialogue.Ask(zStrFormat(L"Pre-process %d files in the folder [%ls]?\n\nEach result is written beside its "
                               L"file, under the file's name with \".preprocessed\" added.",
                               (int)files.size(), zFilenameGetPath(files.front()).c_str()))) {
    result.bCancelled = true;
    return result;
  }
  moLog("Apply preprocessing to files");
  const size_t steps = rules.GetCount() * files.size();
  // Three rules over four files make 12 steps. The total is capped to fit an int, and an empty
  // rule list gives 1 instead of a zero range.
  if (progress) progress->Init(L"Preprocessing", L"Preprocessing", steps ? (int)std::min<size_t>(steps, 0x7FFFFFFF) : 1, 0xEF);
  int counter = 0;
  for (const std::wstring& path : files) {
    if (result.bCancelled) break;
    moLogN("Xpr:");
    moLog(L"Xpressive preprocess %ls", path.c_str());
    std::wstring text;
    if (!zReadSourceText(path, text)) {
      result.aFailed.push_back(path + L": the file could not be read");
      continue;
    }
    bool failed = false;
    for (size_t i = 0; i < rules.GetCount() && !result.bCancelled && !failed; ++i) {
      // Cancelling takes effect between rules: the current rule still runs on the text in memory,
      // but the check after the loop keeps that text from being written. Files finished earlier
      // stay on disk.
      if (progress && progress->ShouldUpdate() &&
          !progress->Update(counter, zStrFormat(L"Preprocessing: %ls", rules.GetSearch(i).c_str())))
        result.bCancelled = true;
      ++counter;
      zcLog::LogStr("Xpr:", true);
      zcLog::Log(rules.GetSearch(i));
      // Each rule works on the text left by the one before. If one fails, the partly replaced text
      // is dropped.
      if (!rules.Apply(i, text, error)) {
        result.aFailed.push_back(path + L": the rule [" + rules.GetSearch(i) + L"] could not be applied (" + error + L")");
        failed = true;
      }
    }
    if (result.bCancelled || failed) continue;
    const std::wstring out = path + L".preprocessed";
    if (zWriteFileAtomic(out, zToUTF8(text)))
      result.aWritten.push_back(out);
    else
      result.aFailed.push_back(path + L": " + out + L" could not be written");
  }
  if (!result.aFailed.empty()) {
    std::wstring message = L"These files were not pre-processed; their earlier \".preprocessed\" files were kept:";
    for (const std::wstring& f : result.aFailed) message += L"\n" + f;
    dialogue.Tell(message);
  }
  return result;
}
