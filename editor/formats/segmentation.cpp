/*
 * Turns pre-processed files into entries by cutting each text with one regular expression.
 * zRunSegmentation makes its checks and asks its question first, so no entry is deleted until the
 * last early return is passed. Then, under the document's write lock, it empties the section and
 * gives one file after another to zSegmentText, whose callback makes an entry of each piece at
 * once. Texts for Tell are collected on the way and shown after the lock is gone.
 */
#include "editor/formats/segmentation.h"

#include <memory>
#include <utility>

#include "Shared/editing/importhelpers.h"
#include "editor/formats/importerdialogue.h"
#include "editor/formats/preprocessing.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/event.h"
#include "quendle/text/format.h"
#include "quendle/text/path.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"

namespace {
// The first ID that segmentation's entries may take.
constexpr moID kFirstSegmentID = 10000;

// The files' names one a line, the first ten of them and the count of the rest.
std::wstring FileNames(const std::vector<std::wstring>& files) {
  // With 13 files the list shows ten names and "... and 3 more"; with exactly ten there is no
  // extra line.
  constexpr size_t kShown = 10;
  std::wstring text;
  for (size_t i = 0; i < files.size() && i < kShown; ++i) text += (i ? L"\n" : L"") + zFilenameGetNameWithoutPath(files[i]);
  if (files.size() > kShown) text += zStrFormat(L"\n... and %d more", (int)(files.size() - kShown));
  return text;
}
}  // namespace

// Only the match's length is used; the piece itself starts at pos. With the rule "\d+;" the text
// "12;345; " gives the pieces (0, 3) and (3, 4). At position 7 nothing matches, but the rest is
// one blank, so the end is Done. An empty text is Done without a search.
zeSegmentEnd zSegmentText(const std::wstring& text, const zcRegEx& rule,
                          const std::function<void(size_t, size_t)>& onSegment, std::wstring& error) {
  error.clear();
  size_t pos = 0;
  zcMatch match;
  while (pos < text.size()) {
    if (!rule.SearchAsStart(text, match, pos, error)) {
      // A failed search has two meanings: with a message the engine gave up, without one the rule
      // simply does not match here. The message therefore has to be tested before the rest of the
      // text is judged.
      if (!error.empty()) return zeSegmentEnd::Failed;
      return zStrTrimmed(std::wstring_view(text).substr(pos)).empty() ? zeSegmentEnd::Done : zeSegmentEnd::Unmatched;
    }
    const size_t length = match.GetLength();
    // Tested before the callback, so an empty piece is never reported.
    if (length == 0) return zeSegmentEnd::EmptyMatch;
    onSegment(pos, length);
    pos += length;
  }
  return zeSegmentEnd::Done;
}

std::wstring zSegmentFileLetter(const std::wstring& path) {
  // "in/b01.txt" has its slash at 2 and yields "b". For "in/" the start equals the size, so the
  // result is empty.
  const size_t slash = path.rfind(L'/');
  const size_t at = slash == std::wstring::npos ? 0 : slash + 1;
  return at < path.size() ? path.substr(at, 1) : std::wstring();
}

zsSegmentResult zRunSegmentation(zcDocument* doc, bool networkDocument, int sectionIndex, const std::wstring& ruleText,
                                 const std::wstring& inputPattern, zcImporterDialogue& dialogue) {
  zsSegmentResult result;
  if (!doc || !doc->GetDictionary()) {
    dialogue.Tell(L"Error no file open");
    return result;
  }
  if (networkDocument) {
    dialogue.Tell(L"The rule-based importer does not change the entries of a database or server document. "
                  L"Import into a dictionary file and bring the entries over from there.");
    return result;
  }
  moLog("Do segmentation");
  zcLanguage* section = doc->GetDictionary()->GetLanguage(sectionIndex);
  zcElement* entryElement = doc->GetDTD() ? doc->GetDTD()->GetElementByID(ELEMID_ENTRY) : nullptr;
  if (!section || !entryElement) {
    dialogue.Tell(zStrFormat(L"The document has no section %d to segment into; nothing was changed.", sectionIndex));
    return result;
  }
  moLog("Parse rules");
  const zcRegEx rule(ruleText);
  // An empty rule is refused by a test of its own, whatever the engine makes of an empty pattern.
  if (ruleText.empty() || !rule.IsValid()) {
    dialogue.Tell(L"Invalid regexp [" + ruleText + L"]");
    return result;
  }
  // What the run would read, known before anything is deleted for it.
  const std::vector<std::wstring> files = zImporterInputFiles(inputPattern, true);
  if (files.empty()) {
    dialogue.Tell(zStrFormat(L"No pre-processed files were found for the input files [%ls]; run \"Preprocess now\" "
                             L"first. Nothing was changed.",
                             inputPattern.c_str()));
    return result;
  }
  const std::wstring sectionName = section->GetName() ? section->GetName() : L"";
  const int existing = section->GetNumEntries();
  if (const zsReferencesInto refs = zReferencesIntoEntries(section, 0, existing, true); refs.nReferences > 0) {
    dialogue.Tell(zStrFormat(L"%d cross-reference%ls from other entries (%ls) to entries of the section \"%ls\": "
                             L"segmentation deletes the section's entries and would leave them pointing at nothing. "
                             L"Remove the references first. Nothing was changed.",
                             refs.nReferences, refs.nReferences == 1 ? L"" : L"s", refs.HoldersText().c_str(),
                             sectionName.c_str()));
    return result;
  }
  // Asked before the write lock is taken, so the document is not held while the user decides.
  if (existing > 0 &&
      !dialogue.Ask(zStrFormat(L"Segmentation first deletes the %d entries of the section \"%ls\", then makes new "
                               L"entries from %d pre-processed files in the folder [%ls]:\n%ls\n\nDelete the entries "
                               L"and segment?",
                               existing, sectionName.c_str(), (int)files.size(),
                               zFilenameGetPath(files.front()).c_str(), FileNames(files).c_str())))
    return result;

  moLog("Create entry attributes");
  zcAttribute* sourceInput = zEnsureAttributeExists(doc, entryElement, L"SourceInput", ATTRDEF_IMPLIED, ATTR_CDATA);
  zcAttribute* sourceLetter = zEnsureAttributeExists(doc, entryElement, L"SourceLetter", ATTRDEF_IMPLIED, ATTR_CDATA);
  if (!sourceInput || !sourceLetter) {
    dialogue.Tell(L"The attributes \"SourceInput\" and \"SourceLetter\" could not be added to the entry element; "
                  L"nothing was changed.");
    return result;
  }
  // Declared outside the lock's block because the texts are shown after it.
  std::vector<std::wstring> messages;
  {
    zcDocumentWriteLock lock(doc);
    moLog("Set NextID");
    // Above 9999 means 10000 or more. This comes before the first entry is allocated, so that the
    // new entries fall under it.
    doc->GetIDAssigner()->EnsureAbove(kFirstSegmentID - 1);
    moLog("Clear old entries");
    // From the last, so that no entry moves up as the ones before it go.
    for (int i = section->GetNumEntries() - 1; i >= 0; --i) {
      doc->DeleteTreeFromDoc(section->GetEntry(i));
      ++result.nDeleted;
    }
    // Set already here: a run that deletes entries but makes none still has to mark the document
    // as changed.
    result.bChanged = result.nDeleted > 0;
    moLog("Apply segmentation to files");
    for (const std::wstring& path : files) {
      moLogN("Xpr:");
      moLog(L"Xpressive segment %ls", path.c_str());
      const std::wstring letter = zSegmentFileLetter(path);
      std::wstring text;
      if (!zReadSourceText(path, text)) {
        moLog(L"Xpressive segment: %ls could not be read", path.c_str());
        continue;
      }
      std::wstring error;
      const zeSegmentEnd end = zSegmentText(
          text, rule,
          [&](size_t pos, size_t length) {
            // The lambda works on the current file's text and letter by reference, which holds
            // because zSegmentText calls it only while it runs. A piece for which no entry can be
            // allocated is left out and not counted; the cutting goes on.
            auto* entry = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY, true, false));
            if (!entry) return;
            entry->SetAttributeDisplayByString(sourceInput, text.substr(pos, length).c_str(), true, L",");
            entry->SetAttributeDisplayByString(sourceLetter, letter.c_str(), true, L",");
            entry->SetNew(true, false);
            entry->SetChanged(true, false);
            // Inserted last, when the attributes and the flags are already set, so the section
            // receives a finished entry.
            section->InsertEntry(entry);
            ++result.nEntries;
            result.bChanged = true;
          },
          error);
      // Entries made before the error stay in the section. The two rule errors warn at once and
      // also leave a shorter text for the end; a search the engine gave up on is warned about with
      // the engine's own message.
      switch (end) {
        case zeSegmentEnd::Done:
          break;
        case zeSegmentEnd::Unmatched:
          dialogue.Warn(zStrFormat(L"Error (match not found) segmenting file [%ls,%ls]", ruleText.c_str(), path.c_str()));
          messages.push_back(zStrFormat(L"Error segmenting file [%ls]", path.c_str()));
          break;
        case zeSegmentEnd::EmptyMatch:
          dialogue.Warn(zStrFormat(L"Error (empty match) segmenting file [%ls,%ls]", ruleText.c_str(), path.c_str()));
          messages.push_back(zStrFormat(L"Error segmenting file [%ls]", path.c_str()));
          break;
        case zeSegmentEnd::Failed:
          dialogue.Warn(zStrFormat(L"Exception during segmentation [%ls,%ls] (%ls)", ruleText.c_str(), path.c_str(),
                                   error.c_str()));
          break;
      }
      if (end != zeSegmentEnd::Done) result.aFileErrors.push_back(path);
    }
  }
  // The lock's block has ended here, so the handlers of the event run without this function's
  // write lock.
  if (result.bChanged) {
    doc->SetDirty();
    Evt_LemmasInserted.Trigger(nullptr, section);
  }
  for (const std::wstring& m : messages) dialogue.Tell(m);
  return result;
}
