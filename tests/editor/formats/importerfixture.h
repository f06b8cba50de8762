// Shared by the rule-based importer tests: a dictionary with the default structure and two
// sections, a scratch folder, and a dialogue that answers from a script and records what it was
// asked and told.
#pragma once

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/formats/importerdialogue.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"

struct ImporterTestDoc {
  ImporterTestDoc();
  ~ImporterTestDoc();
  zcLanguage* Section(int i) const { return doc.GetDictionary()->GetLanguage(i); }
  // An entry with the lemma sign appended to the section.
  zcEntry* Add(int section, const std::wstring& lemma);
  zcDocument doc;
};

// A fresh folder under the test's temporary folder, removed at the end.
struct ScratchFolder {
  ScratchFolder();
  ~ScratchFolder();
  std::filesystem::path path;
  std::wstring Pattern() const { return path.wstring() + L"/*.*"; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const { return std::filesystem::exists(path / name); }
};

class RecordingDialogue : public zcImporterDialogue {
public:
  bool Ask(const std::wstring& question) override;
  void Tell(const std::wstring& message) override { aTold.push_back(message); }
  void Warn(const std::wstring& warning) override { aWarned.push_back(warning); }
  std::deque<bool> answers;  // Yes/No answers in order; No when none is left
  std::vector<std::wstring> aAsked, aTold, aWarned;
};
