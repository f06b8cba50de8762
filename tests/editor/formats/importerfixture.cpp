/*
 * Builds what the importer tests run on. A test takes a document with a default structure and an
 * English and French dictionary, appends entries to a section, and lets the importer work on files
 * in a scratch folder that lasts as long as its object. The dialogue uses up one scripted answer
 * per question and keeps the question for later checks.
 */
#include "tests/editor/formats/importerfixture.h"

#include <fstream>
#include <sstream>

#include <unistd.h>

ImporterTestDoc::ImporterTestDoc() {
  doc.CreateDoc(L"Zedra");
  doc.CreateDefaultZedraDTD();
  doc.SetupDefaultSorting();
  auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
  doc.SetDictionary(dict);
  dict->SetDoc(&doc);
  dict->Create(L"Test", L"English", 0, L"French", 0, L"", L"");
  // Comes last because a test that looks at IsDirty must see only its own changes.
  doc.ClearDirty();
}

ImporterTestDoc::~ImporterTestDoc() = default;

zcEntry* ImporterTestDoc::Add(int section, const std::wstring& lemma) {
  auto* entry = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY, true, false));
  entry->SetLemmaSign(lemma.c_str());
  Section(section)->AddChildLast(entry);
  return entry;
}

ScratchFolder::ScratchFolder() {
  static int n = 0;
  // The process ID separates runs and the counter separates folders within one run. The same name
  // may still be left from an old process, hence the removal below.
  path = std::filesystem::temp_directory_path() /
         ("zd-importer-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  // A test may have taken permissions away. The folder comes first, since its entries cannot be
  // listed otherwise. Errors go to ec so that the destructor does not throw.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
  for (auto& e : std::filesystem::directory_iterator(path, ec))
    std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(path, ec);
}

void ScratchFolder::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream(path / name, std::ios::binary) << bytes;
}

std::string ScratchFolder::Read(const std::string& name) const {
  std::ifstream in(path / name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool RecordingDialogue::Ask(const std::wstring& question) {
  aAsked.push_back(question);
  if (answers.empty()) return false;
  const bool yes = answers.front();
  answers.pop_front();
  return yes;
}
