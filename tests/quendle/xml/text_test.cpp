// Character data read from native XML: the parser hands text over in pieces (around entity and
// character references, CDATA sections), and the reader joins, filters and stores them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace {

// The children of the first TE of a one-entry file as (class, text) pairs; "<TE>" when the file
// did not read.
struct Piece {
  // A node class, or -1 in the marker pieces ReadTE returns on failure; no expected list uses -1,
  // so a failed read can't match.
  int cls;
  std::wstring text;
  bool operator==(const Piece& o) const { return cls == o.cls && text == o.text; }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Piece.
// Whatever isn't NODE_CDATA prints as "text:", the failure markers included.
void PrintTo(const Piece& p, std::ostream* os) {
  *os << (p.cls == NODE_CDATA ? "cdata:" : "text:") << zToUTF8(p.text);
}

// The arguments are pasted into the file unescaped: doctypeExtra lands inside the DOCTYPE's
// internal subset, attribute strings must begin with a space, and teContent must already be
// well-formed markup.
std::vector<Piece> ReadTE(const std::string& doctypeExtra, const std::string& entryAttrs,
                          const std::string& teContent, const std::string& teAttrs) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE zedralexicon [\n"
                    "<!ELEMENT zedralexicon (Database)>\n" + doctypeExtra +
                    "]>\n<zedralexicon><Database><Section Name=\"en\"><Lemma LemmaSign=\"a\"" + entryAttrs +
                    "><Sense><TE" + teAttrs + ">" + teContent + "</TE></Sense></Lemma></Section></Database></zedralexicon>\n";
  zcDocument doc;
  doc.CreateDoc(L"Zedra");
  std::vector<std::wstring> errors;
  zsNativeXMLReadRequest req;
  req.pDoc = &doc;
  req.pErrors = &errors;
  std::vector<Piece> out;
  // Failures give a marker piece instead of an empty list, because an empty list is the right
  // answer for cases such as OnlyLineBreaksGiveNoNode.
  if (zReadNativeXMLText(req, xml) != 0 || !doc.GetDictionary()) return {{-1, L"<not read>"}};
  zcNode* te = doc.GetDictionary()->GetNthDescendantOfElementType(ELEMID_TE, 0);
  if (!te) return {{-1, L"<TE>"}};
  // Only direct text and CDATA children are collected. In PreservedSpaceEndsWithItsElement the
  // "q\nr" inside <i> is therefore not reported, only the "ab" after it.
  for (zcNode* c : te->GetChildren())
    if (c->GetClassType() == NODE_TEXTNODE || c->GetClassType() == NODE_CDATA)
      out.push_back({c->GetClassType(), static_cast<zcText*>(c)->GetText()});
  return out;
}

struct TextCase {
  const char* name;
  std::string doctypeExtra, entryAttrs, content;
  std::vector<Piece> expected;
  // Stays last and has a default, so most table rows can leave it out.
  std::string teAttrs = "";
};

// Builds the long input: "ab" plus a four-byte character is 6 bytes, so 30000 repeats make 180000
// bytes of text that must still come out as one node.
std::string Repeat(const std::string& unit, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += unit;
  return s;
}
std::wstring Repeat(const std::wstring& unit, int n) {
  std::wstring s;
  for (int i = 0; i < n; ++i) s += unit;
  return s;
}

// Goes in through doctypeExtra, so the reader meets it before the root element. Without it the
// same edge characters are expected to stay.
const std::string kZeroWidthOn = "<!-- UseZeroWidthSpacesToPreventConversionOfPCDataToElements: ON -->\n";

// The literals around \x8B are split on purpose: a hex escape takes every hex digit that follows,
// so "\x8Babc" would swallow the letters.
const TextCase kTextCases[] = {
    {"PlainText", "", "", "plain text", {{NODE_TEXTNODE, L"plain text"}}},
    {"LineBreaksAndTabsDropped", "", "", "a\nb\tc\r\nd", {{NODE_TEXTNODE, L"abcd"}}},
    {"PreservedSpaceKeepsThem", "", " xml:space=\"preserve\"", "a\nb\tc", {{NODE_TEXTNODE, L"a\nb\tc"}}},
    // Any element's xml:space holds for its content, until its end.
    {"PreservedSpaceOnANodeKeepsThem", "", "", "a\nb\tc", {{NODE_TEXTNODE, L"a\nb\tc"}}, " xml:space=\"preserve\""},
    {"DefaultSpaceOnANodeInsideAPreservedEntryDropsThem", "", " xml:space=\"preserve\"", "a\nb\tc",
     {{NODE_TEXTNODE, L"abc"}}, " xml:space=\"default\""},
    {"PreservedSpaceEndsWithItsElement", "", "", "<i xml:space=\"preserve\">q\nr</i>a\nb", {{NODE_TEXTNODE, L"ab"}}},
    {"OnlyLineBreaksGiveNoNode", "", "", "\n\t\n", {}},
    {"ReferencesJoinIntoOneNode", "", "", "x&amp;y&lt;z&#233;&#x1F600;!", {{NODE_TEXTNODE, L"x&y<z\u00E9\U0001F600!"}}},
    {"EntityTextJoins", "<!ENTITY e \"in\u00E9 \xF0\x9F\x98\x80\">\n", "", "a&e;b", {{NODE_TEXTNODE, L"ain\u00E9 \U0001F600b"}}},
    {"AstralCharactersInLongText", "", "", Repeat("ab\xF0\x9F\x98\x80", 30000),
     {{NODE_TEXTNODE, Repeat(L"ab\U0001F600", 30000)}}},
    {"CDATABetweenText", "", "", "a<![CDATA[b<c\n]]>d",
     {{NODE_TEXTNODE, L"a"}, {NODE_CDATA, L"b<c\n"}, {NODE_TEXTNODE, L"d"}}},
    {"ZeroWidthSpacesKeptByDefault", "", "", "\xE2\x80\x8B" "abc" "\xE2\x80\x8B",
     {{NODE_TEXTNODE, L"\u200Babc\u200B"}}},
    {"ZeroWidthSpacesAtTheEdgesDropped", kZeroWidthOn, "", "\xE2\x80\x8B" "a\xE2\x80\x8B" "bc" "\xE2\x80\x8B",
     {{NODE_TEXTNODE, L"a\u200Bbc"}}},
    {"ZeroWidthSpaceAloneGivesNoNode", kZeroWidthOn, "", "\xE2\x80\x8B", {}},
};

class NativeXMLText : public ::testing::TestWithParam<TextCase> {};

TEST_P(NativeXMLText, ReadsIntoTheModelAsWritten) {
  const TextCase& c = GetParam();
  EXPECT_EQ(ReadTE(c.doctypeExtra, c.entryAttrs, c.content, c.teAttrs), c.expected);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, NativeXMLText, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
