// A native XML read parsed ahead on a worker thread gives what a read on the caller's thread
// gives: the same document, return code and messages in the same order, broken and refused
// files included; a cancelled or failing replay stops the worker.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Shared/testdata/fixture.h"
#include "quendle/model/document.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace {

// What one read leaves behind for comparison. Documents are compared through the XML written from
// them, not node by node.
struct Read {
  int rc = 0;
  std::vector<std::wstring> errors;
  std::string text;  // the document read, as native XML
};

// Reads into a fresh document, so reads share no state. The callers pass -1 to stay on the calling
// thread and 0 to parse ahead at any size. The document is written out whatever the return code,
// so what a failed or cancelled read left behind is compared too.
Read ReadText(const std::string& xml, int64_t aheadFrom, zcProgress* progress = nullptr) {
  Read r;
  zcDocument doc;
  doc.CreateDoc(L"Zedra");
  zsNativeXMLReadRequest req;
  req.pDoc = &doc;
  req.pErrors = &r.errors;
  req.pProgress = progress;
  req.nParseAheadFrom = aheadFrom;
  r.rc = zReadNativeXMLText(req, xml);
  zWriteNativeXML(&doc, r.text);
  return r;
}

// Ends each message with a newline, so the messages "a" and "b" do not compare equal to a single
// "ab".
std::string Joined(const std::vector<std::wstring>& v) {
  std::string s;
  for (const auto& e : v) s += zToUTF8(e) + "\n";
  return s;
}

// The read on the caller's thread is the reference. The texts are compared with EXPECT_TRUE so
// that a failure prints two sizes instead of two whole documents.
void ExpectSameRead(const std::string& what, const std::string& xml) {
  const Read one = ReadText(xml, -1), ahead = ReadText(xml, 0);
  EXPECT_EQ(ahead.rc, one.rc) << what;
  EXPECT_EQ(Joined(ahead.errors), Joined(one.errors)) << what;
  EXPECT_TRUE(ahead.text == one.text) << what << ": the documents differ (" << ahead.text.size() << " and "
                                      << one.text.size() << " bytes written)";
}

std::string Expected(const std::string& name) {
  std::string bytes;
  zReadFileBytes(zFromUTF8(std::string(ZD_SOURCE_DIR) + "/tests/quendle/xml/expected/" + name + ".xml"), bytes);
  return bytes;
}

std::string Fixture(int entries, zeFixtureShape shape) {
  zcDocument doc;
  zBuildFixtureDictionary(doc, entries, 7, shape);
  std::string xml;
  zWriteNativeXML(&doc, xml);
  return xml;
}

const char* kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Puts doctypeExtra inside the DOCTYPE's internal subset, so entities declared there are known by
// the time the body refers to them.
std::string Minimal(const std::string& doctypeExtra, const std::string& body) {
  return std::string(kHead) + "<!DOCTYPE zedralexicon [\n<!ELEMENT zedralexicon (Database)>\n" + doctypeExtra +
         "]>\n<zedralexicon><Database><Section Name=\"en\">" + body + "</Section></Database></zedralexicon>\n";
}

TEST(NativeXMLParseAhead, ReadsTheSameDocumentsAsTheCallersThread) {
  const std::string rich = Fixture(3000, zeFixtureShape::Rich), shortShape = Fixture(4000, zeFixtureShape::Short);
  ASSERT_GT(rich.size(), 1000000u);  // many blocks of events
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"sample", Expected("sample")},
      {"sample, every option", Expected("sample-every-option")},
      {"every kind of node", Expected("every-kind-of-node")},
      {"every kind of node, every option", Expected("every-kind-of-node-every-option")},
      {"rich fixture", rich},
      {"short fixture", shortShape},
      {"CDATA split by entities and comments",
       Minimal("<!ENTITY e \"&#x3b1;&lt;\">\n",
               "<Lemma LemmaSign=\"a&e;\"><!-- c --><Sense><TE>x&e;y<![CDATA[<z>]]>&amp;<![CDATA[w]]></TE></Sense>"
               "</Lemma>")},
      {"unpaired surrogate reference", Minimal("", "<Lemma LemmaSign=\"b\"><Sense><TE>&#xD800;</TE></Sense></Lemma>")},
  };
  for (const auto& [what, xml] : rows) {
    // Two reads of empty text would agree and prove nothing, so an expected file that yields no
    // bytes has to stop the test here.
    ASSERT_FALSE(xml.empty()) << what;
    ExpectSameRead(what, xml);
  }
}

TEST(NativeXMLParseAhead, BrokenAndRefusedFilesEndAsOnTheCallersThread) {
  const std::string rich = Fixture(1500, zeFixtureShape::Rich);
  // Each level refers ten times to the one below: a1 stands for 30 characters, a2 for 300, and a12
  // for 3 * 10^12, all from about a kilobyte of declarations.
  std::string bomb = "<!ENTITY a0 \"lol\">\n";
  for (int i = 1; i <= 12; ++i) {
    bomb += "<!ENTITY a" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) bomb += "&a" + std::to_string(i - 1) + ";";
    bomb += "\">\n";
  }
  std::string mangled = rich;
  // Overwrites a byte instead of inserting one, so the first two thirds stay intact and what was
  // read before the error is compared as well.
  mangled[mangled.size() * 2 / 3] = '<';
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"cut off in the middle", rich.substr(0, rich.size() / 2)},
      {"a stray '<' two thirds in", mangled},
      {"undeclared entity", Minimal("", "<Lemma LemmaSign=\"&nowhere;\"/>")},
      {"external entity", Minimal("<!ENTITY x SYSTEM \"file:///nonexistent/zd-parse-ahead\">\n",
                                  "<Lemma LemmaSign=\"a\"><Sense><TE>&x;</TE></Sense></Lemma>")},
      {"entity expansion bomb", Minimal(bomb, "<Lemma LemmaSign=\"a\"><Sense><TE>&a12;</TE></Sense></Lemma>")},
      {"not XML", "\x01\x02 not XML at all"},
      {"empty", ""},
  };
  // No particular return code is expected here, only the same outcome from both ways of reading.
  for (const auto& [what, xml] : rows) ExpectSameRead(what, xml);
  // The fixed seed gives the same damage on every run, so the index in a failure message is enough
  // to find the input again.
  std::mt19937 rng(11);
  for (int i = 0; i < 20; ++i) {
    std::string x = rich.substr(0, 20000);
    // Changes at most five bytes, since a position can be drawn twice.
    for (int k = 0; k < 5; ++k) x[rng() % x.size()] = (char)(rng() % 256);
    ExpectSameRead("random bytes " + std::to_string(i), x);
  }
}

// Cancels at its `stopAt`th update.
class CancellingProgress : public zcProgress {
public:
  explicit CancellingProgress(int stopAt) : m_nStopAt(stopAt) {}
  void Init(const std::wstring&, const std::wstring&, int, int) override {}
  // The cancelling update is recorded too: with stopAt 2000, calls 1 to 1999 return true and the
  // 2000th returns false, leaving 2000 positions.
  bool Update(int pos, const std::wstring&) override {
    positions.push_back(pos);
    return (int)positions.size() < m_nStopAt;
  }
  bool ShouldUpdate() override { return true; }
  std::vector<int> positions;

private:
  int m_nStopAt;
};

TEST(NativeXMLParseAhead, ACancelledReadStopsTheParserAndKeepsItsProgress) {
  const std::string rich = Fixture(3000, zeFixtureShape::Rich);
  // Each read needs its own counter. Both stop at their 2000th update, so the partial documents
  // match only if updates fall at the same points of the replay.
  CancellingProgress one(2000), ahead(2000);
  const Read a = ReadText(rich, -1, &one), b = ReadText(rich, 0, &ahead);
  EXPECT_EQ(b.rc, -1);
  EXPECT_EQ(Joined(b.errors), Joined(a.errors));
  EXPECT_NE(Joined(b.errors).find("cancelled"), std::string::npos) << Joined(b.errors);
  EXPECT_TRUE(b.text == a.text);
  // The progress of a read ahead goes forward by what the parser had taken, never past the end.
  ASSERT_EQ(ahead.positions.size(), 2000u);
  for (size_t i = 1; i < ahead.positions.size(); ++i) EXPECT_LE(ahead.positions[i - 1], ahead.positions[i]);
  // The positions never fall, so bounding the last one bounds them all.
  EXPECT_LE(ahead.positions.back(), 100);
  EXPECT_GT(ahead.positions.back(), 0);
}

TEST(NativeXMLParseAhead, FilesFromTheSizeOnAreReadAhead) {
  const std::string xml = Fixture(1500, zeFixtureShape::Short);
  const std::string path = testing::TempDir() + "zd-parse-ahead.xml";
  {
    // Binary mode keeps the file exactly xml.size() bytes long, which the thresholds below rely
    // on. The enclosing block closes the stream, flushing it, before the first read.
    std::ofstream out(path, std::ios::binary);
    out << xml;
    ASSERT_TRUE(out.good());
  }
  auto readFile = [&](int64_t from) {
    Read r;
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    zsNativeXMLReadRequest req;
    req.pDoc = &doc;
    req.pErrors = &r.errors;
    req.nParseAheadFrom = from;
    r.rc = zReadNativeXMLFile(req, zFromUTF8(path));
    zWriteNativeXML(&doc, r.text);
    return r;
  };
  // The threshold is inclusive: a file of exactly that size is read ahead, while one byte more
  // leaves it on the caller's thread.
  const Read one = readFile(-1), ahead = readFile((int64_t)xml.size()), below = readFile((int64_t)xml.size() + 1);
  std::remove(path.c_str());
  // Success is required here, because reads that all failed alike could also give equal texts.
  EXPECT_EQ(one.rc, 0) << Joined(one.errors);
  EXPECT_EQ(ahead.rc, 0);
  EXPECT_EQ(below.rc, 0);
  EXPECT_TRUE(ahead.text == one.text);
  EXPECT_TRUE(below.text == one.text);
  EXPECT_EQ(Joined(ahead.errors), Joined(one.errors));
}

}  // namespace
