/*
 * Tables of cases run through the escapers and unescapers for HTML, XML, CSV, URLs, script strings
 * and CSS, and through the checks for XML names and link addresses. Where both directions exist,
 * texts are also escaped and read back. The functions that append UTF-8 directly are compared with
 * the wide-string escapers, whose converted result is the reference. Their output string starts
 * with some text, since appending must keep what is there. One test installs a global warning
 * handler and removes it again.
 */
#include <gtest/gtest.h>

#include <functional>

#include "quendle/base/log.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"

namespace {

TEST(Escape, HtmlAndXmlRoundTrip) {
  const std::wstring text = L"<a href=\"x\">Tom & Jerry's</a> \U0001F600";
  EXPECT_EQ(zEscapeHTMLChars(text), L"&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt; \U0001F600");
  EXPECT_EQ(zUnescapeHTMLCharacters(zEscapeHTMLChars(text)), text);
  EXPECT_EQ(zUnescapeXMLCharacters(zEscapeXMLCharacters(text)), text);
  // Between tags a quote ends nothing, so this variant leaves quotes raw and escapes only the
  // angle brackets and the ampersand.
  EXPECT_EQ(zEscapeXMLCharacters_PCDATA(L"a<b>\"c\"&"), L"a&lt;b&gt;\"c\"&amp;");
  EXPECT_EQ(zEscapeHTMLChars8("<\xC3\xA9&>"), "&lt;\xC3\xA9&amp;&gt;");
}

TEST(Escape, HtmlDropsCharactersHtmlForbids) {
  // Entry text pasted from word processors carries vertical tabs; imports carry stray controls and
  // non-characters. None of them may reach an HTML page.
  struct Case {
    std::wstring text, html;
  } cases[] = {
      {{L'a', wchar_t(0x0B), L'b'}, L"a b"},
      {{L'a', wchar_t(0x01), wchar_t(0x1F), wchar_t(0x7F), wchar_t(0x85), L'b'}, L"ab"},
      {{L'a', wchar_t(0xFFFE), wchar_t(0xFFFF), wchar_t(0xFDD0), wchar_t(0x1FFFE), L'b'}, L"ab"},
      {{L'a', wchar_t(0xD800), L'b'}, L"ab"},
      {{L'a', L'\t', L'\n', wchar_t(0x0C), L'\r', L'b'}, {L'a', L'\t', L'\n', wchar_t(0x0C), L'\r', L'b'}},
      {{wchar_t(0xD83D), wchar_t(0xDE00)}, {wchar_t(0xD83D), wchar_t(0xDE00)}},
      {L"\uFDCF\uFFFD\U0001F600", L"\uFDCF\uFFFD\U0001F600"},
  };
  for (const Case& c : cases) EXPECT_EQ(zEscapeHTMLChars(c.text), c.html) << zToUTF8(c.html);
}

TEST(Escape, HtmlEscapedStraightIntoUTF8GivesTheBytesOfTheWideEscaper) {
  // The pair D83F DFFE stands for U+1FFFE, a non-character that shows itself only once the halves
  // are joined; 0x110000 lies beyond the last code point.
  const std::wstring texts[] = {
      L"",
      L"plain words of a translation 12",
      L"<a href=\"x\">Tom & Jerry's</a>",
      L"caf\u00E9 \u05E9\u05DC\u05D5\u05DD \u6F22\U0001F600&",
      {L'a', wchar_t(0x0B), L'b', wchar_t(0x01), wchar_t(0x7F), wchar_t(0x85), L'c'},
      {L'a', wchar_t(0xFFFE), wchar_t(0xFDD0), wchar_t(0x1FFFE), wchar_t(0x110000), L'b'},
      {L'a', wchar_t(0xD800), L'b', wchar_t(0xDC00)},
      {wchar_t(0xD83D), wchar_t(0xDE00), wchar_t(0xD83F), wchar_t(0xDFFE), wchar_t(0xD800)},
      {L'\t', L'\n', wchar_t(0x0C), L'\r', L'"', L'\'', L'>'},
  };
  for (const std::wstring& text : texts) {
    std::string out = "kept ";
    zAppendEscapedHTML(out, text);
    EXPECT_EQ(out, "kept " + zToUTF8(zEscapeHTMLChars(text))) << zToUTF8(text);
  }
  // Over UTF-8 as stored texts hold it, bad sequences included: the bytes of the wide escaper
  // over the wide decoding.
  const std::string stored[] = {
      "", "translation 12", "<a href=\"x\">Tom & Jerry's</a>", "caf\xC3\xA9 \xD7\xA9\xD7\x9C&\xF0\x9F\x98\x80<",
      "a\x0B" "b\x01\x7F" "c", "\xC2\x85\xEF\xBF\xBE\xEF\xB7\x90" "d", "stray\x80 and cut \xE6\xBC",
      "\xC0\xAF overlong, \xED\xA0\x80 surrogate, \xF4\x90\x80\x80 too high", "\t\n\r\"'>",
  };
  // Some literals above are split, as in "a\x0B" "b", because a hex escape takes in all hex digits
  // that follow it and would swallow the b.
  for (const std::string& bytes : stored) {
    std::string out = "kept ";
    zAppendEscapedHTMLUTF8(out, bytes);
    EXPECT_EQ(out, "kept " + zToUTF8(zEscapeHTMLChars(zFromUTF8(bytes)))) << bytes;
  }
}

TEST(Escape, XmlDropsCharactersXmlForbids) {
  std::wstring bad = {L'a', wchar_t(1), L'\t', wchar_t(0xFFFE), wchar_t(0xD800), L'b'};
  EXPECT_EQ(zEscapeXMLCharacters(bad), L"a\tb");
  std::wstring pair = {wchar_t(0xD83D), wchar_t(0xDE00)};
  EXPECT_EQ(zEscapeXMLCharacters(pair), L"\U0001F600") << "a stored pair is one character";
}

TEST(Escape, CharacterReferences) {
  struct Case {
    std::wstring in, out;
  } cases[] = {
      {L"&#65;&#x42;&#X43;", L"ABC"},
      {L"&#x1F600;", L"\U0001F600"},
      {L"&#0;&#xD800;&#x110000;&#99999999999;", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {L"&unknown; &amp &#xZZ; &", L"&unknown; &amp &#xZZ; &"},
      {L"&nbsp;&lt;", L"\u00A0<"},
  };
  // Zero, surrogates and numbers past 0x10FFFF give U+FFFD, and so does 99999999999, which does
  // not fit 32 bits and must not wrap round to some other character. Whatever is no complete known
  // reference stays as text, for example &amp without its semicolon.
  for (const Case& c : cases) EXPECT_EQ(zUnescapeHTMLCharacters(c.in), c.out);
  std::wstring hex = L"&#x41;&#66;&amp;&#x1f600;";
  // Works in place and touches only hexadecimal references; decimal and named ones stay for a
  // later unescaping.
  EXPECT_TRUE(zDecodeHexHTMLEntities(hex));
  EXPECT_EQ(hex, L"A&#66;&amp;\U0001F600");
  // Kept as written on request: references no character stands for.
  std::wstring invalid = L"&#x0;&#xD800;&#xDFFF;&#x110000;&#x41;";
  EXPECT_TRUE(zDecodeHexHTMLEntities(invalid, true));
  EXPECT_EQ(invalid, L"&#x0;&#xD800;&#xDFFF;&#x110000;A");
  std::wstring onlyInvalid = L"&#x0;";
  // The result tells whether anything was replaced, so a text with nothing but kept references
  // gives false.
  EXPECT_FALSE(zDecodeHexHTMLEntities(onlyInvalid, true));
  EXPECT_EQ(onlyInvalid, L"&#x0;");
  std::wstring none = L"&#66; &#x; &#xG1;";
  EXPECT_FALSE(zDecodeHexHTMLEntities(none));
  EXPECT_EQ(none, L"&#66; &#x; &#xG1;");
  // The XML unescaper knows &apos; but leaves the HTML name alone.
  EXPECT_EQ(zUnescapeXMLCharacters(L"&nbsp;&apos;"), L"&nbsp;'") << "&nbsp; is not an XML entity";
}

TEST(Escape, CsvFieldsRoundTrip) {
  struct Case {
    std::wstring field, escaped;
  } cases[] = {
      {L"plain", L"plain"},
      {L"a,b", L"\"a,b\""},
      {L"say \"hi\"", L"\"say \"\"hi\"\"\""},
      {L"two\nlines", L"\"two\nlines\""},
      {L" edge ", L"\" edge \""},
      {L"", L""},
  };
  for (const Case& c : cases) {
    // Besides separators, quotes and line feeds, spaces at the edges call for quotes too. A quote
    // inside the field is doubled, so say "hi" ends in three quotes: two for the inner one and one
    // that closes the field.
    EXPECT_EQ(zEscapeCSVString(c.field), c.escaped);
    EXPECT_EQ(zUnEscapeCSVString(c.escaped), c.field);
  }
  // A field is quoted for the separator in use, here a semicolon in place of the default comma.
  EXPECT_EQ(zEscapeCSVString(L"a;b", L';'), L"\"a;b\"");
}

TEST(Escape, UrlEscapingUsesUtf8AndKeepsOnlyUnreserved) {
  EXPECT_EQ(zURLEscape(L"a b/c?d=\u00E9&~._-"), "a%20b%2Fc%3Fd%3D%C3%A9%26~._-");
  EXPECT_EQ(zURLEscape(L"\U0001F600"), "%F0%9F%98%80");
  // Unlike the strict variant, this one leaves malformed escapes such as %zz and the cut %4 as
  // they are. A plus stays a plus unless the second argument asks for a space.
  EXPECT_EQ(zURLUnescape("a%20b%2fc%C3%A9+%zz%4"), L"a b/c\u00E9+%zz%4");
  EXPECT_EQ(zURLUnescape("a+b", true), L"a b");
  const std::wstring text = L"{\"q\":\"\u6F22 \U0001F600\"}";
  EXPECT_EQ(zURLUnescape(zURLEscape(text)), text);
}

TEST(Escape, StrictUrlUnescapingRefusesEveryMalformedEscape) {
  struct Case { const char* in; bool plus; bool ok; const char* out; } cases[] = {
      {"a%20b%2fc+d", false, true, "a b/c+d"},
      {"a+b%2B", true, true, "a b+"},
      {"", false, true, ""},
      {"%", false, false, ""},
      {"ab%4", false, false, ""},
      {"%zz", false, false, ""},
      {"%4g", false, false, ""},
      {"x%%41", false, false, ""},
      {"%C3%A9%00", false, true, "\xC3\xA9"},
  };
  for (const auto& c : cases) {
    // The old content shows that out is overwritten in every case: a refused input leaves it
    // empty, without the part decoded before the bad escape, as ab%4 shows.
    std::string out = "stale";
    EXPECT_EQ(zURLUnescapeStrict(c.in, out, c.plus), c.ok) << c.in;
    // This row decodes to a text ending in a zero byte, which the const char* column cannot
    // express, so it is compared with an explicit length.
    if (std::string_view(c.in) == "%C3%A9%00")
      EXPECT_EQ(out, std::string("\xC3\xA9\0", 3)) << c.in;
    else
      EXPECT_EQ(out, c.out) << c.in;
  }
}

TEST(Escape, ScriptStringsCannotBreakOut) {
  // U+2028 counts as a line end in older JavaScript and would cut the string literal there, so it
  // is escaped like the line feed.
  EXPECT_EQ(zEscapeJSString(L"a'b\"c\\d\ne</script>\u2028"), L"a\\'b\\\"c\\\\d\\ne\\u003c/script>\\u2028");
  // Every "<" is escaped: an HTML comment opener or a script start tag inside a script element
  // changes how the rest of the element is parsed, not only "</script".
  for (const wchar_t* text : {L"<!-- x", L"<script>", L"a<b", L"<\u00E9"})
    EXPECT_EQ(zEscapeJSString(text).find(L'<'), std::wstring::npos) << zToUTF8(text);
  EXPECT_EQ(zEscapeJSString(std::wstring(1, wchar_t(1))), L"\\u0001");
}

TEST(Escape, XmlNames) {
  struct Case {
    std::wstring name;
    // 0 means the name is valid; otherwise this is the position of the first bad character counted
    // from 1, so the space in "a b" gives 2. An empty name gives 1.
    size_t badPos;
  } cases[] = {{L"Lemma", 0}, {L"_x-1.\u00E9", 0}, {L"1abc", 1}, {L"a b", 2}, {L"", 1}, {L"\u6F22\u5B57", 0}};
  for (const Case& c : cases) EXPECT_EQ(zIsValidXMLName(c.name), c.badPos);
  std::wstring n = L"1 bad/name";
  zMakeValidXMLName(n);
  // The leading digit is kept behind an added underscore, while the space and the slash are each
  // replaced by one.
  EXPECT_EQ(n, L"_1_bad_name");
  EXPECT_EQ(zIsValidXMLName(n), 0u);
  std::wstring empty;
  zMakeValidXMLName(empty);
  EXPECT_EQ(empty, L"_");
}

TEST(Escape, ReservedXmlNamesAreReportedVisibly) {
  std::wstring warned;
  // The handler is global and holds a reference to the local warned, so it has to be removed
  // before this test returns; a later warning would otherwise write to a string that is gone.
  zSetVisibleWarningHandler([&](const std::wstring& text) { warned = text; });
  EXPECT_TRUE(zCheckReservedXMLName(L"XmlThing"));
  EXPECT_NE(warned.find(L"XmlThing"), std::wstring::npos);
  warned.clear();
  EXPECT_FALSE(zCheckReservedXMLName(L"lemma"));
  EXPECT_TRUE(warned.empty());
  zSetVisibleWarningHandler(nullptr);
}

TEST(Escape, CSSStringsCannotEndTheirStringRuleOrStyleElement) {
  EXPECT_EQ(zEscapeCSSString(L"Times New Roman, serif"), L"Times New Roman, serif");
  // The space after each code ends the hex escape and is not part of the text. Without it \22
  // followed by b would be read as the single code 22B.
  EXPECT_EQ(zEscapeCSSString(L"a\"b'c\\d"), L"a\\22 b\\27 c\\5c d");
  const std::wstring evil = zEscapeCSSString(L"x\"; } </style><script>alert(1)</script>{\n");
  for (wchar_t c : std::wstring(L"\"'<>{};/\n")) EXPECT_EQ(evil.find(c), std::wstring::npos) << int(c);
  EXPECT_EQ(zEscapeCSSString(L"\u0645\u0631"), L"\u0645\u0631");  // other scripts stay as they are
}

TEST(Escape, OnlyWebAndMailLinksAndRelativePathsAreSafe) {
  struct Case { const wchar_t* url; bool safe; };
  const Case cases[] = {
      {L"http://example.org/a?b=c", true}, {L"HTTPS://example.org", true}, {L"mailto:a@b.org", true},
      {L"images/a:b.png", true}, {L"../x.html#top", true}, {L"?q=1", true}, {L"#e12", true},
      {L"javascript:alert(1)", false}, {L" JavaScript:alert(1)", false}, {L"java\tscript:alert(1)", false},
      {L"java\nscript:x", false}, {L"data:text/html,<b>", false}, {L"file:///etc/passwd", false},
      {L"zedra://L12", false}, {L"vbscript:x", false}, {L"", false}, {L"  ", false},
  };
  // Browsers drop tabs and line feeds inside a URL and trim leading spaces, so the split and
  // indented spellings still count as the javascript scheme. In images/a:b.png a slash comes
  // before the colon, so there is no scheme and the path is relative.
  for (const Case& c : cases) EXPECT_EQ(zIsSafeLinkURL(c.url), c.safe) << zToUTF8(c.url);
}

// The one XML escaper: every place and control treatment, and what a reader gets back.
TEST(Escape, XmlEscaperTable) {
  // As separate values these can stand in the middle of a brace list; inside a plain literal the
  // zero would end the text.
  const wchar_t kSOH = wchar_t(1), kNUL = wchar_t(0), kESC = wchar_t(0x1B);
  struct Case {
    std::wstring in;
    zeXMLPlace place;
    zeXMLControls controls;
    std::wstring out;
  } cases[] = {
      {L"a<b>&c", zXML_CONTENT, zXML_CONTROLS_DROP, L"a&lt;b&gt;&amp;c"},
      {L"\"q\" 'a'", zXML_CONTENT, zXML_CONTROLS_DROP, L"\"q\" 'a'"},
      {L"\"q\" 'a'", zXML_ATTRIBUTE, zXML_CONTROLS_DROP, L"&quot;q&quot; 'a'"},
      // Raw tab and line feed survive in content; attribute normalisation would turn them into
      // spaces, and a raw carriage return is read as a line feed anywhere.
      {L"a\tb\nc\rd", zXML_CONTENT, zXML_CONTROLS_DROP, L"a\tb\nc&#13;d"},
      {L"a\tb\nc\rd", zXML_ATTRIBUTE, zXML_CONTROLS_DROP, L"a&#9;b&#10;c&#13;d"},
      // Controls XML 1.0 cannot carry: left out for strict readers, kept as references otherwise.
      {std::wstring{L'a', kSOH, L'b', kESC}, zXML_CONTENT, zXML_CONTROLS_DROP, L"ab"},
      {std::wstring{L'a', kSOH, L'b', kESC}, zXML_CONTENT, zXML_CONTROLS_CHARREF, L"a&#1;b&#27;"},
      {std::wstring{L'a', kNUL, L'b'}, zXML_ATTRIBUTE, zXML_CONTROLS_CHARREF, L"a&#0;b"},
      {std::wstring{L'x', kSOH, L'\n'}, zXML_ATTRIBUTE, zXML_CONTROLS_CHARREF, L"x&#1;&#10;"},
      // Not characters at all: dropped in both treatments; a stored pair is one character.
      {std::wstring{L'a', wchar_t(0xFFFE), wchar_t(0xD800), L'b'}, zXML_CONTENT, zXML_CONTROLS_CHARREF, L"ab"},
      {std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}, zXML_ATTRIBUTE, zXML_CONTROLS_DROP, L"\U0001F600"},
      {L"\u00E9\u20AC\U0001F600\u007F", zXML_ATTRIBUTE, zXML_CONTROLS_CHARREF, L"\u00E9\u20AC\U0001F600\u007F"},
      {L"", zXML_ATTRIBUTE, zXML_CONTROLS_CHARREF, L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zEscapeXML(c.in, c.place, c.controls), c.out) << "place " << c.place << " controls " << c.controls;
    std::wstring appended = L"<";
    zAppendEscapedXML(appended, c.in, c.place, c.controls);
    EXPECT_EQ(appended, L"<" + c.out) << "appends, keeping what was there";
    // Straight to UTF-8, from wide text and from its UTF-8: the bytes of the wide result.
    std::string utf8 = "<";
    zAppendEscapedXML8(utf8, std::wstring_view(c.in), c.place, c.controls);
    EXPECT_EQ(utf8, "<" + zToUTF8(c.out)) << "from wide text";
    utf8 = "<";
    zAppendEscapedXML8(utf8, std::string_view(zToUTF8(c.in)), c.place, c.controls);
    // A lone surrogate may not come back from UTF-8 as it was, so the reference is escaped from
    // the round-tripped text and not taken from c.out.
    EXPECT_EQ(utf8, "<" + zToUTF8(zEscapeXML(zFromUTF8(zToUTF8(c.in)), c.place, c.controls))) << "from UTF-8";
  }
}

// Escaping UTF-8 as it is stored gives the bytes of decoding, escaping and encoding again, for
// malformed input too (each bad sequence one U+FFFD).
TEST(Escape, XmlEscaperOverUTF8GivesTheBytesOfTheWideEscaper) {
  // EF BF alone is the shared beginning of U+FFFD, U+FFFE and U+FFFF. Cut off there it is
  // malformed and must give a U+FFFD, not vanish like the two complete non-characters.
  const std::string inputs[] = {
      "plain text", "a<b>&c\"d'e", "\t\n\r\x01\x1F\x7F", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
      "x\xEF\xBF\xBEy\xEF\xBF\xBFz\xEF\xBF\xBD",  // U+FFFE, U+FFFF dropped, U+FFFD kept
      "\xEF\xBF", "bad \xC3 tail", "\xED\xA0\x80 surrogate", "\xF4\x90\x80\x80 too high", "\xC0\xAF overlong", "",
  };
  for (const std::string& in : inputs)
    for (zeXMLPlace place : {zXML_CONTENT, zXML_ATTRIBUTE})
      for (zeXMLControls controls : {zXML_CONTROLS_DROP, zXML_CONTROLS_CHARREF}) {
        std::string out = "\xC3\xA9";
        zAppendEscapedXML8(out, std::string_view(in), place, controls);
        EXPECT_EQ(out, "\xC3\xA9" + zToUTF8(zEscapeXML(zFromUTF8(in), place, controls))) << in;
      }
}

TEST(Escape, XmlCharacterReferencesReadBackToTheText) {
  const std::wstring text = {L'<', wchar_t(2), L'\t', L'\r', L'\n', L'"', L'&', wchar_t(0x1F), L'z'};
  // Only the reference treatment can pass this test, since dropping would lose the characters 2
  // and 0x1F. In content the tab and line feed travel raw, in attributes as references, and both
  // must read back alike.
  for (zeXMLPlace place : {zXML_CONTENT, zXML_ATTRIBUTE})
    EXPECT_EQ(zUnescapeXMLCharacters(zEscapeXML(text, place, zXML_CONTROLS_CHARREF)), text);
}

TEST(Escape, XmlCharSet) {
  // The values sit on the edges of the allowed ranges: D7FF and E000 enclose the surrogates, FFFD
  // is the last before two non-characters, and 10FFFF is the last code point.
  for (uint32_t c : {0x9u, 0xAu, 0xDu, 0x20u, 0xD7FFu, 0xE000u, 0xFFFDu, 0x10000u, 0x10FFFFu})
    EXPECT_TRUE(zIsXMLChar(c)) << c;
  for (uint32_t c : {0x0u, 0x1u, 0x8u, 0xBu, 0x1Fu, 0xD800u, 0xDFFFu, 0xFFFEu, 0xFFFFu, 0x110000u})
    EXPECT_FALSE(zIsXMLChar(c)) << c;
}

// Program text in a page keeps its layout: the cases of the Lua scripts page, and the characters
// it must leave alone.
TEST(Escape, TextToHtmlKeepLayout) {
  // A space becomes one &nbsp; and a tab four, and a line feed becomes <br>. Quotes and the
  // carriage return pass through unchanged.
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"", L""},
      {L"if a<b then\n\tx=1 end", L"if&nbsp;a&lt;b&nbsp;then<br>&nbsp;&nbsp;&nbsp;&nbsp;x=1&nbsp;end"},
      {L"a&b>c", L"a&amp;b&gt;c"},
      {L"\"q\"\r'", L"\"q\"\r'"},
      {L"\u00e9\U0001F600", L"\u00e9\U0001F600"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(zTextToHTMLKeepLayout(in), out) << zToUTF8(in);
}

}  // namespace
