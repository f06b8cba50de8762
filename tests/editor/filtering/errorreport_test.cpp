/*
 * Checks the HTML made from an error check result: summary lines, headings with their cap of 400
 * items, repair links that depend on the options, and the escaping of names. The two small
 * generators write into a string passed in, which the tests clear between calls. Whole pages
 * mostly come from Report, which runs the check on the document first and then generates the page.
 */
#include "editor/filtering/errorreport.h"

#include <gtest/gtest.h>

#include "editor/filtering/errorcheck.h"
#include "Shared/editing/editgate.h"
#include "faultdoc.h"

namespace {

int Occurrences(const std::string& page, const std::string& what) {
  int n = 0;
  // The search goes on one character behind the last hit, so overlapping matches count too: "aa"
  // occurs twice in "aaa".
  for (size_t pos = page.find(what); pos != std::string::npos; pos = page.find(what, pos + 1)) ++n;
  return n;
}

std::string Report(zsFaultDoc& f, const zsErrorReportOptions& options, zsErrorCheckResult* out = nullptr) {
  zsErrorCheckResult r;
  zRunErrorCheck(f.section, nullptr, r);
  std::string page = zGenerateErrorReport(r, f.doc.get(), options);
  if (out) *out = r;
  return page;
}

}  // namespace

TEST(ErrorReport, SummaryLinesForCountsAndFilters) {
  std::string page;
  zErrCheckGenerateSummaryHTML(page, "ed", L"Empty <defs>", 0);
  // A count of 0 gives a greyed line without any link, and the title is escaped.
  EXPECT_EQ(page, "<br><font color=\"#B0B0B0\">Empty &lt;defs&gt;</font>: 0");
  page.clear();
  zErrCheckGenerateSummaryHTML(page, "rw", L"Whitespace", 3);
  EXPECT_NE(page.find("<a href=\"#rw\">"), std::string::npos);
  EXPECT_NE(page.find("<b>: 3</b> (<a href=\"zedra://FILTER/zcFilterRedundantWhitespace\">"), std::string::npos);
  page.clear();
  zErrCheckGenerateSummaryHTML(page, "dt", L"Duplicates", 3);
  // A count above 0 does not always bring a filter link: "rw" has one, "dt" has none.
  EXPECT_EQ(page.find("FILTER/"), std::string::npos);
}

TEST(ErrorReport, HeadingsCapAtFourHundred) {
  std::string page;
  zErrCheckGenerateHTML(page, "rw", L"W", 0);
  EXPECT_TRUE(page.empty());
  zErrCheckGenerateHTML(page, "rw", L"W", 400);
  EXPECT_EQ(page, "<p><a name=\"rw\"></a><b>W: 400</b><p>");
  page.clear();
  zErrCheckGenerateHTML(page, "rw", L"W", 401);
  EXPECT_EQ(page, "<p><a name=\"rw\"></a><b>W: 401 (Showing only 400)</b><p>");
}

TEST(ErrorReport, FourHundredAndOneItemsShowFourHundred) {
  zsFaultDoc f;
  for (int i = 0; i < 401; ++i) {
    zcNode* s = nullptr;
    f.Clean(L"w" + std::to_wstring(i), &s);
    // The doubled space gives each entry one whitespace item, so 401 entries exceed the cap by
    // exactly one.
    f.TE(s, L"double  space");
  }
  zsErrorReportOptions options;
  options.bWhitespaceFixLinks = true;
  std::string page = Report(f, options);
  EXPECT_NE(page.find("401 (Showing only 400)"), std::string::npos);
  EXPECT_EQ(Occurrences(page, "zedra://FIX_REDUNDANTWHITESPACE:ALL/"), 1);
  EXPECT_EQ(Occurrences(page, "zedra://FIX_REDUNDANTWHITESPACE:"), 401);  // ALL and 400 entries
}

TEST(ErrorReport, FixLinksFollowTheFlags) {
  zsFaultDoc f;
  f.AddOneFaultEach();
  zsErrorReportOptions none;
  std::string page = Report(f, none);
  // With default options the page offers no repair, while the links that only filter remain.
  EXPECT_EQ(page.find("FIX_"), std::string::npos);
  EXPECT_NE(page.find("zedra://FILTER_CHILD_NUM:"), std::string::npos);
  zsErrorReportOptions all;
  all.bFixLinks = all.bWhitespaceFixLinks = true;
  page = Report(f, all);
  EXPECT_NE(page.find("zedra://FIX_MISSINGCHILDRELATIONINDTD:"), std::string::npos);
  EXPECT_NE(page.find("zedra://FIX_ELEMENTORDERINDTD:"), std::string::npos);
  EXPECT_NE(page.find("zedra://FIX_REDUNDANTWHITESPACE:ALL/"), std::string::npos);
}

TEST(ErrorReport, NamesFromTheDocumentAreEscaped) {
  zsFaultDoc f;
  zcElement* odd = f.NewElement(L"<b>\"x\"", false);
  zcNode* s = nullptr;
  f.Clean(L"x", &s);
  // The element is not permitted under Sense, so the child relation fault brings its name into the
  // page.
  f.Node(odd, s);
  zsErrorReportOptions options;
  options.bFixLinks = true;
  std::string page = Report(f, options);
  EXPECT_EQ(page.find("<b>\"x\""), std::string::npos);
  EXPECT_NE(page.find("&lt;b&gt;&quot;x&quot;"), std::string::npos);
}

TEST(ErrorReport, CancelledCheckSaysSo) {
  zsFaultDoc f;
  zsErrorCheckResult r;
  r.bCancelled = true;
  std::string page = zGenerateErrorReport(r, f.doc.get(), {});
  EXPECT_NE(page.find("ERRORCHECK_CANCELLED"), std::string::npos);
}

TEST(ErrorReport, WhitespaceRepairsNeedTheRightToEditEntries) {
  // The reader closes the edit gate for the whole process: no repair links, and the handler that
  // asks the same question refuses forged ones.
  zsFaultDoc f;
  EXPECT_TRUE(zErrorReportMayFixEntries(f.doc.get()));
  // The gate is process-wide state. It has to be opened again below, or later tests in the same
  // process would run with editing refused.
  zSetEditGateClosed(true);
  EXPECT_FALSE(zErrorReportMayFixEntries(f.doc.get()));
  zSetEditGateClosed(false);
  EXPECT_FALSE(zErrorReportMayFixEntries(nullptr));
}
