// When every element type tag is taken (more element types alive at once than a node can name),
// opening a dictionary fails as a whole with a message that says why, no node is made with a tag
// that names another element type, and tags freed later serve new element types again.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

#include "quendle/model/elementtag.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/quendle/xml/xml_fixture.h"

namespace {

constexpr size_t kEntries = 20;
const char* const kReason = "element types are in use at once";

std::string XMLOf(zcDocument* doc) {
  zsNativeXMLWriteOptions o;
  o.bUsersAndSorting = true;
  std::string xml;
  zWriteNativeXML(doc, xml, o);
  return xml;
}

std::string LoadErrors(zcIO& io) {
  std::string s;
  for (int i = 0; i < io.GetNumLoadErrors(); ++i) s += zToUTF8(io.GetLoadError(i)) + " | ";
  return s;
}

// Opens the native file into `doc`; the load's return code and its messages.
int OpenFile(const std::string& path, zcDocument& doc, std::string& errors) {
  zcZedraFile io;
  io.AttachDoc(&doc);
  if (io.OpenDatasource(zFromUTF8(path)) < 0) {
    errors = LoadErrors(io);
    return -2;
  }
  int progress = 0;
  std::wstring status;
  const int rc = io.LoadDictionary(progress, status);
  errors = LoadErrors(io);
  return rc;
}

size_t EntryCount(zcDocument& doc) {
  zcDictionary* dict = doc.GetDictionary();
  size_t n = 0;
  for (int s = 0; dict && s < dict->GetNumLanguages(); ++s) n += (size_t)dict->GetLanguage(s)->GetNumEntries();
  return n;
}

// The child's side: takes every tag left, then tries what a user would. One fact a line,
// "name: value".
std::string WithEveryTagTaken(const std::string& path, const std::string& xml, zcNode* existing) {
  std::ostringstream out;
  static int standIn;
  std::deque<std::atomic<uint32_t>> taken;
  try {
    // There are fewer tags than this, some taken already: the loop must end by the refusal.
    for (uint32_t i = 0; i < zdmodel::kMaxElementTags; ++i) {
      taken.emplace_back(0);
      zdmodel::GiveTag(reinterpret_cast<const zcElement*>(&standIn), taken.back());
    }
    out << "exhausted: never refused\n";
    return out.str();
  } catch (const std::length_error& e) {
    taken.pop_back();
    out << "exhausted: " << e.what() << "\n";
  }

  zcElement* const before = existing->GetElement();
  zcElement fresh(nullptr);
  try {
    fresh.GetNodeTag();
    out << "fresh tag: given\n";
  } catch (const std::length_error&) {
    out << "fresh tag: refused\n";
  }
  try {
    existing->SetElement(&fresh, false);
    out << "set element: done\n";
  } catch (const std::length_error&) {
    out << "set element: refused\n";
  }
  out << "existing keeps its type: " << (existing->GetElement() == before ? "yes" : "no") << "\n";
  try {
    zcNode* made = zNewElementNode(&fresh);
    out << "new node: made with " << (made->GetElement() == &fresh ? "its" : "another") << " type\n";
  } catch (const std::length_error&) {
    out << "new node: refused\n";
  }

  {
    zcDocument doc;
    std::string errors;
    out << "open rc: " << OpenFile(path, doc, errors) << "\n";
    out << "open errors: " << errors << "\n";
    out << "open entries: " << EntryCount(doc) << "\n";
  }
  {
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest r;
    r.pDoc = &doc;
    r.pErrors = &errors;
    out << "xml rc: " << zReadNativeXMLText(r, xml) << "\n";
    std::string all;
    for (const std::wstring& e : errors) all += zToUTF8(e) + " | ";
    out << "xml errors: " << all << "\n";
  }

  // Tags freed (the element types they stood for are gone) serve again.
  zdmodel::ReleaseTag(taken.back());
  taken.pop_back();
  try {
    const uint32_t t = fresh.GetNodeTag();
    out << "freed tag serves: " << (zdmodel::ElementOfTag(t) == &fresh ? "yes" : "no") << "\n";
  } catch (const std::length_error&) {
    out << "freed tag serves: refused\n";
  }
  // One more tag free at each try: an open either fails with no entry in the document or holds
  // every entry as it was, whether the tags run out at the dictionary, its entries or inside them.
  int partial = 0, firstFull = 0;
  for (int free = 1; free <= 60 && !firstFull; ++free) {
    zdmodel::ReleaseTag(taken.back());
    taken.pop_back();
    zcDocument doc;
    std::string errors;
    const int rc = OpenFile(path, doc, errors);
    const size_t entries = EntryCount(doc);
    if (rc == 0 && entries == kEntries && XMLOf(&doc) == xml && errors.empty()) firstFull = free;
    else if (entries > 0 || rc == 0 || errors.find(kReason) == std::string::npos) ++partial;
  }
  out << "partial opens: " << partial << "\n";
  out << "full open: " << (firstFull ? "yes" : "never") << "\n";
  return out.str();
}

TEST(ElementTagsRunOut, AnOpenFailsAsAWholeWithTheReasonAndNoNodeTakesAnotherType) {
  const std::string path = testing::TempDir() + "zdtags-" + std::to_string(getpid()) + ".zddict";
  std::remove(path.c_str());
  zsXMLDoc d;
  // Half the entries hold a sense, the others their lemma sign alone: with tags for the entry
  // type and none for the sense, a load would read the one half and leave out the other.
  for (size_t i = 0; i < kEntries; ++i) {
    auto* e = static_cast<zcEntry*>(d.New(ELEMID_ENTRY));
    e->SetLemmaSign((L"\u043b\u0435\u0441" + std::to_wstring(i)).c_str());
    d.en->AddChildLast(e);
    if (i % 2) continue;
    zcNode* sense = d.New(ELEMID_SENSE);
    zcNode* te = d.New(ELEMID_TE);
    te->AddChildLast(d.doc->AllocateTextNodeWithValue(L"forest"));
    sense->AddChildLast(te);
    e->AddChildLast(sense);
  }
  d.en->ResortEntries(false, false, false);
  {
    zcZedraFile io;
    io.SetDoc(d.doc.get());
    ASSERT_GE(io.SaveAs(zFromUTF8(path)), 0) << LoadErrors(io);
  }
  const std::string xml = XMLOf(d.doc.get());
  zcNode* existing = d.en->GetEntry(0);

  // In a child process: taking every tag changes what the rest of this program's tests may get.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    const std::string facts = WithEveryTagTaken(path, xml, existing);
    (void)!write(fds[1], facts.data(), facts.size());
    close(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  std::string facts;
  char buf[4096];
  ssize_t k;
  while ((k = read(fds[0], buf, sizeof buf)) > 0) facts.append(buf, (size_t)k);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  std::remove(path.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << facts;

  std::map<std::string, std::string> seen;
  std::istringstream lines(facts);
  for (std::string line; std::getline(lines, line);) {
    const size_t colon = line.find(": ");
    if (colon != std::string::npos) seen[line.substr(0, colon)] = line.substr(colon + 2);
  }
  SCOPED_TRACE(facts);
  const std::string reason = kReason;
  EXPECT_NE(seen["exhausted"].find(reason), std::string::npos);
  EXPECT_EQ(seen["fresh tag"], "refused");
  EXPECT_EQ(seen["set element"], "refused");
  EXPECT_EQ(seen["existing keeps its type"], "yes");
  EXPECT_EQ(seen["new node"], "refused");
  EXPECT_NE(seen["open rc"], "0");
  EXPECT_NE(seen["open errors"].find(reason), std::string::npos);
  EXPECT_EQ(seen["open errors"].find("out of memory"), std::string::npos);
  EXPECT_EQ(seen["open entries"], "0");
  EXPECT_NE(seen["xml rc"], "0");
  EXPECT_NE(seen["xml errors"].find(reason), std::string::npos);
  EXPECT_EQ(seen["freed tag serves"], "yes");
  EXPECT_EQ(seen["partial opens"], "0");
  EXPECT_EQ(seen["full open"], "yes");
}

}  // namespace
