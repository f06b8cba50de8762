// The structure checks against a real validator: the fault dictionary written as native XML, each
// entry validated alone by xmllint against the file's own document type declaration. The entries
// xmllint rejects are exactly those with child-relation or order faults.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "editor/filtering/errorcheck.h"
#include "faultdoc.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

// Compares the program's own structure check with an outside validator. A document with one fault
// of each kind goes through zRunErrorCheck, and the headwords of the entries with constraint or
// order faults form the expected set. The same document is then written as native XML, and a
// Python script prints the headwords of the entries xmllint rejects. The two sets must be equal;
// without xmllint or lxml the test is skipped.
TEST(ErrorCheckAgainstXmllint, RejectedEntriesAreTheStructureFaults) {
  if (std::system("xmllint --version >/dev/null 2>&1") != 0 ||
      std::system("/usr/bin/python3 -c 'import lxml' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xmllint or python3-lxml is not installed";
  zsFaultDoc f;
  f.AddOneFaultEach();
  zsErrorCheckResult r;
  zRunErrorCheck(f.section, nullptr, r);
  std::set<std::string> expected;
  for (auto& v : r.aConstraints) expected.insert(zToUTF8(zGetNodeEntry(v.pNode, true)->GetLemmaSignL()));
  for (auto& v : r.aOrder) expected.insert(zToUTF8(zGetNodeEntry(v.pNode, true)->GetLemmaSignL()));
  // Pinning the expected set first keeps the comparison at the end from passing merely because
  // both sides found nothing.
  ASSERT_EQ(expected, (std::set<std::string>{"f01childrelation", "f02order"}));

  zsNativeXMLWriteOptions options;
  options.bIDs = false;
  std::string xml;
  ASSERT_TRUE(zWriteNativeXML(f.doc.get(), xml, options));
  const std::filesystem::path work = std::filesystem::path(testing::TempDir()) / ("zdxmllint-" + std::to_string(getpid()));
  std::filesystem::create_directories(work);
  const std::filesystem::path file = work / "faults.xml";
  std::ofstream(file) << xml;
  const std::string cmd = "/usr/bin/python3 '" + std::string(ZD_SOURCE_DIR) + "/tests/editor/filtering/xmllint_entries.py' '" +
                          file.string() + "' '" + work.string() + "'";
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> rejected;
  char line[512];
  while (fgets(line, sizeof line, pipe)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    rejected.insert(s);
  }
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(rejected, expected);
  // After a failure the folder stays, so that the written XML can be examined.
  if (!HasFailure()) std::filesystem::remove_all(work);
}
