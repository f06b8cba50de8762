// TMX and XLIFF through the general element path of the reader and back through their writers:
// the tree as read, CDATA kept, "id" as data, layout dropped, the files written well-formed
// (checked by xmllint) and read back the same; hostile files refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "quendle/export/xmlexportoptions.h"
#include "quendle/io/exportoptions.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "quendle/xml/translationxml.h"

namespace {

// Covers an entity reference, right-to-left text, CDATA and quotes. The "truncated" case below
// cuts this text after 300 bytes, which falls inside the start tag of the Arabic tuv; edits near
// the top must keep that cut inside the document.
const char* const kTMX = R"(<?xml version="1.0" encoding="UTF-8"?>
<tmx version="1.4">
  <header creationtool="t" creationtoolversion="1" datatype="PlainText" segtype="sentence" adminlang="en" srclang="en" o-tmf="po"/>
  <body>
    <tu tuid="1">
      <tuv xml:lang="en"><seg>Open &amp; close</seg></tuv>
      <tuv xml:lang="ar"><seg>افتح وأغلق</seg></tuv>
    </tu>
    <tu tuid="2">
      <tuv xml:lang="en"><seg><![CDATA[<b>bold</b>]]></seg></tuv>
      <tuv xml:lang="de"><seg>fett "zitiert"</seg></tuv>
    </tu>
  </body>
</tmx>
)";

// The two file elements differ on purpose: the first has a target, inline markup and a double
// space under xml:space="preserve", the second has no target and an escaped character in its id.
const char* const kXLIFF = R"(<?xml version="1.0" encoding="UTF-8"?>
<xliff version="1.1" xmlns="urn:oasis:names:tc:xliff:document:1.1">
  <file original="a.po" source-language="en" target-language="he" datatype="po">
    <body>
      <trans-unit id="hello" xml:space="preserve"><source>Hello  <b>world</b></source><target>שלום  עולם</target></trans-unit>
    </body>
  </file>
  <file original="b.po" source-language="en" datatype="po">
    <body><trans-unit id="x&lt;y"><source>a &lt; b</source></trans-unit></body>
  </file>
</xliff>
)";

// rc starts at -1, so an object that was never read looks like a failed read. The document is kept
// here because the tests go on using node pointers taken from it.
struct Loaded {
  zcDocument doc;
  std::vector<std::wstring> errors;
  int rc = -1;
};

// Leaves the outcome in l.rc and l.errors and asserts nothing itself, so tests that expect a
// refusal can use it too. The document is created before the request points to it.
void Read(Loaded& l, zeXMLRootKind root, const std::string& text, const std::wstring& type) {
  l.doc.CreateDoc(type);
  zsNativeXMLReadRequest r;
  r.pDoc = &l.doc;
  r.eRoot = root;
  r.pErrors = &l.errors;
  l.rc = zReadNativeXMLText(r, text);
}

// The same steps as Read, but from a path; the round trip uses it on the files the writers made.
void ReadFile(Loaded& l, zeXMLRootKind root, const std::wstring& path, const std::wstring& type) {
  l.doc.CreateDoc(type);
  zsNativeXMLReadRequest r;
  r.pDoc = &l.doc;
  r.eRoot = root;
  r.pErrors = &l.errors;
  l.rc = zReadNativeXMLFile(r, path);
}

// A node's tree as text: element names, attributes (name=value), text and CDATA.
std::wstring Shape(zcNode* n) {
  // A missing node gives an empty string, so a search in the shape fails with a message instead of
  // crashing the test.
  if (!n) return L"";
  if (n->GetClassType() == NODE_TEXTNODE) return L"'" + static_cast<zcText*>(n)->GetText() + L"'";
  if (n->GetClassType() == NODE_CDATA) return L"C'" + static_cast<zcText*>(n)->GetText() + L"'";
  // Text and CDATA have returned by now. A node without an element type still shows up, as "?",
  // rather than vanishing from the comparison.
  std::wstring s = n->GetElement() ? n->GetElement()->GetName() : L"?";
  for (unsigned i = 0; i < n->GetNumAttributes(); ++i) {
    zcAttribute* a = n->GetAttributeDescriptor((int)i);
    std::wstring v = n->GetAttributeDisplayAsString(a, L",");
    // Attributes with an empty value, or with the value the structure declares as default, are
    // left out. Expected shapes thus list only what differs from the defaults, and a default
    // written out in the file looks the same as one left unwritten.
    if (!v.empty() && !(a->GetDefaultType() == ATTRDEF_VALUE && v == a->GetDefault())) s += L" " + std::wstring(a->GetName()) + L"=" + v;
  }
  s += L"(";
  // Children follow in document order with nothing between them, so a stray text node would break
  // up a fragment such as "(tuv xml:lang=en(seg(" and the search for it would fail.
  for (int i = 0; i < n->GetNumChildren(); ++i) s += Shape(n->GetChild(i));
  return s + L")";
}

// The names are fixed, so each use needs a name of its own; a second write to the same name
// replaces the file.
std::string Path(const char* name) { return testing::TempDir() + "zd_translation_" + name; }

// Checks well-formedness only, as --valid is not given. The result is 0 only when xmllint ran and
// accepted the file; the quotes keep a path with spaces in one shell word.
int Xmllint(const std::string& path) { return std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()); }

TEST(TranslationRead, TMXIsOneEntryHoldingTheWholeTree) {
  Loaded l;
  Read(l, zeXMLRootKind::TMX, kTMX, L"TMX");
  ASSERT_EQ(l.rc, 0) << (l.errors.empty() ? "" : zToUTF8(l.errors[0]));
  zcDictionary* d = l.doc.GetDictionary();
  ASSERT_TRUE(d);
  // The file has only a tmx root. The two levels above it, "xml" as the dictionary and "tmxdoc" as
  // the section, are supplied by the reader, so that tmx can be an entry.
  EXPECT_STREQ(d->GetElement()->GetName(), L"xml");
  ASSERT_EQ(d->GetNumLanguages(), 1);
  zcLanguage* s = d->GetLanguage(0);
  EXPECT_STREQ(s->GetElement()->GetName(), L"tmxdoc");
  ASSERT_EQ(s->GetNumEntries(), 1);
  zcEntry* tmx = s->GetEntry(0);
  EXPECT_STREQ(tmx->GetElement()->GetName(), L"tmx");
  const std::wstring shape = Shape(tmx);
  // The bracket right after the version also shows that the line break before the header made no
  // node.
  EXPECT_NE(shape.find(L"tmx version=1.4(header"), std::wstring::npos) << shape;
  EXPECT_NE(shape.find(L"tu tuid=1(tuv xml:lang=en(seg('Open & close'))tuv xml:lang=ar(seg('افتح وأغلق')))"),
            std::wstring::npos)
      << shape;
  // CDATA stays a CDATA node; quotes stay as they are.
  EXPECT_NE(shape.find(L"seg(C'<b>bold</b>')"), std::wstring::npos) << shape;
  EXPECT_NE(shape.find(L"seg('fett \"zitiert\"')"), std::wstring::npos) << shape;
  // The layout between elements made no text nodes.
  EXPECT_EQ(shape.find(L"'  "), std::wstring::npos) << shape;
  EXPECT_EQ(l.doc.GetProperties()->GetString(L"Document", L"Type", L""), L"TMX");
}

TEST(TranslationRead, XLIFFRootAttributesOnTheSectionOneEntryPerFile) {
  Loaded l;
  Read(l, zeXMLRootKind::XLIFF, kXLIFF, L"XLIFF");
  ASSERT_EQ(l.rc, 0);
  zcLanguage* s = l.doc.GetDictionary()->GetLanguage(0);
  EXPECT_STREQ(s->GetElement()->GetName(), L"xliff");
  // Here the root itself becomes the section, unlike TMX, where tmx is the entry. The root's
  // attributes are therefore looked for on the language node.
  EXPECT_NE(Shape(s).find(L"xliff version=1.1 xmlns=urn:oasis:names:tc:xliff:document:1.1("), std::wstring::npos)
      << Shape(s);
  // One entry for each file element in the sample.
  ASSERT_EQ(s->GetNumEntries(), 2);
  EXPECT_STREQ(s->GetEntry(0)->GetElement()->GetName(), L"file");
  const std::wstring first = Shape(s->GetEntry(0));
  // "id" is data of its own; xml:space="preserve" keeps both spaces.
  EXPECT_NE(first.find(L"trans-unit id=hello xml:space=preserve(source('Hello  'b('world'))target('שלום  עולם'))"),
            std::wstring::npos)
      << first;
  // The reference &lt; in the id is decoded like any attribute value, and the shape prints it
  // bare.
  EXPECT_NE(Shape(s->GetEntry(1)).find(L"trans-unit id=x<y(source('a < b'))"), std::wstring::npos);
  EXPECT_EQ(l.doc.GetProperties()->GetString(L"Document", L"Type", L""), L"XLIFF");
}

// The text of TMX segments and XLIFF sources and targets is content: its line breaks and tabs
// stay, with or without xml:space (translate-toolkit writes them raw, and marks XLIFF units
// xml:space="preserve"); the layout between the elements around them is still no content.
TEST(TranslationRead, LineBreaksAndTabsInSegmentsAreContent) {
  // Each expected part joins neighbouring elements without a gap, so one search checks two things:
  // breaks and tabs inside the segments are kept, and the indentation around them made no node.
  const struct {
    const char* name;
    zeXMLRootKind root;
    std::string text;
    std::vector<std::wstring> shapes;  // parts of the entries' shape
  } cases[] = {
      {"TMX as po2tmx writes it", zeXMLRootKind::TMX,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tmx SYSTEM \"tmx14.dtd\">\n<tmx version=\"1.4\">\n"
       "  <header creationtool=\"Translate Toolkit\" srclang=\"en\" datatype=\"PlainText\"/>\n  <body>\n    <tu>\n"
       "      <tuv xml:lang=\"en\">\n        <seg>two\nlines</seg>\n      </tuv>\n"
       "      <tuv xml:lang=\"de\">\n        <seg>Tab\there</seg>\n      </tuv>\n    </tu>\n  </body>\n</tmx>\n",
       {L"tu(tuv xml:lang=en(seg('two\nlines'))tuv xml:lang=de(seg('Tab\there')))"}},
      {"TMX segment with inline elements", zeXMLRootKind::TMX,
       "<tmx version=\"1.4\"><body><tu><tuv xml:lang=\"en\"><seg>a\t<ph>x</ph>\n<ph>\t</ph> b</seg></tuv></tu></body></tmx>",
       {L"seg('a\t'ph('x')'\n'ph('\t')' b')"}},
      {"XLIFF as po2xliff writes it", zeXMLRootKind::XLIFF,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff xmlns=\"urn:oasis:names:tc:xliff:document:1.1\" version=\"1.1\">\n"
       "  <file original=\"t.po\" source-language=\"en-US\" datatype=\"plaintext\">\n    <body>\n"
       "      <trans-unit xml:space=\"preserve\" id=\"3\" approved=\"yes\"><source>two\nlines</source>\n"
       "        <target state=\"translated\">zwei\nZeilen</target>\n      </trans-unit>\n"
       "      <trans-unit xml:space=\"preserve\" id=\"4\" approved=\"yes\"><source>tab\there</source>\n"
       "        <target state=\"translated\">Tab\thier</target>\n      </trans-unit>\n    </body>\n  </file>\n</xliff>\n",
       {L"(source('two\nlines')target state=translated('zwei\nZeilen'))",
        L"(source('tab\there')target state=translated('Tab\thier'))"}},
      {"XLIFF without xml:space", zeXMLRootKind::XLIFF,
       "<xliff version=\"1.2\"><file original=\"f\"><body>\n<trans-unit id=\"1\">\n<source>a\tb\nc</source>\n"
       "<target>x\ny</target>\n</trans-unit>\n</body></file></xliff>",
       {L"trans-unit id=1(source('a\tb\nc')target('x\ny'))"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded l;
    Read(l, c.root, c.text, c.root == zeXMLRootKind::TMX ? L"TMX" : L"XLIFF");
    ASSERT_EQ(l.rc, 0) << (l.errors.empty() ? "" : zToUTF8(l.errors[0]));
    // Taken from the section, not from an entry, so the same code serves both formats.
    const std::wstring shape = Shape(l.doc.GetDictionary()->GetLanguage(0));
    for (const std::wstring& part : c.shapes) EXPECT_NE(shape.find(part), std::wstring::npos) << zToUTF8(shape);
  }
}

TEST(TranslationRead, AnotherRootGoesThroughTheGeneralPath) {
  Loaded l;
  // The request asks for TMX but the root is something else. The read still succeeds, so eRoot
  // does not work as a check on the file.
  Read(l, zeXMLRootKind::TMX, "<lexicon><section><entry><b>x</b></entry></section></lexicon>", L"TMX");
  ASSERT_EQ(l.rc, 0);
  EXPECT_STREQ(l.doc.GetDictionary()->GetElement()->GetName(), L"lexicon");
  // TMX was passed both to CreateDoc and as the root kind, yet no type is recorded: neither is
  // enough when the root found is another one.
  EXPECT_EQ(l.doc.GetProperties()->GetString(L"Document", L"Type", L""), L"");
}

// Hostile and broken files, and files that need what is never read: refused with a clear
// message, nothing read from outside.
TEST(TranslationRead, HostileFilesAreRefused) {
  const std::string secret = Path("secret.txt");
  // The stream is a temporary, destroyed at the end of this statement, so the text is on disk
  // before any case refers to the file.
  std::ofstream(secret) << "SECRET-CONTENT";
  // In the expansion case each level holds the one below ten times: a is 10 characters, b 100, and
  // so on up to f with 1000000. The eight uses of f would come to 8000000 characters from a file
  // of a few hundred bytes.
  const struct {
    const char* name;
    std::string text;
    const wchar_t* message;
  } cases[] = {
      {"truncated", std::string(kTMX).substr(0, 300), L"Fatal error"},
      {"external entity",
       "<?xml version=\"1.0\"?><!DOCTYPE tmx [<!ENTITY x SYSTEM \"file://" + secret +
           "\">]><tmx version=\"1.4\"><body><tu><tuv><seg>&x;</seg></tuv></tu></body></tmx>",
       L"External entity or DTD refused"},
      {"expansion bomb",
       "<?xml version=\"1.0\"?><!DOCTYPE tmx [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
       "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>"
       "<tmx><body><tu><tuv><seg>&f;&f;&f;&f;&f;&f;&f;&f;</seg></tuv></tu></body></tmx>",
       L"entity expansion"},
      // The form po2tmx writes names the format's DTD, which is never read.
      {"entity only the external DTD declares",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tmx SYSTEM \"tmx14.dtd\">\n<tmx version=\"1.4\"><body><tu>"
       "<tuv xml:lang=\"en\"><seg>caf&eacute; au lait</seg></tuv></tu></body></tmx>",
       L"The entity &eacute; is declared nowhere in the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded l;
    Read(l, zeXMLRootKind::TMX, c.text, L"TMX");
    EXPECT_EQ(l.rc, -1);
    bool named = false;
    // The whole list is searched because the expected message need not be the first or the last
    // one reported.
    for (const std::wstring& e : l.errors) named |= e.find(c.message) != std::wstring::npos;
    EXPECT_TRUE(named) << (l.errors.empty() ? std::string("no message") : zToUTF8(l.errors.back()));
    // A refused read may still leave a dictionary behind, so whatever was built is searched for
    // the content of the outside file.
    if (zcDictionary* d = l.doc.GetDictionary()) {
      EXPECT_EQ(Shape(d).find(L"SECRET"), std::wstring::npos);
    }
  }
}

TEST(TranslationWrite, TMXAndXLIFFRoundTripWellFormed) {
  // Both writers share one signature, so the whole round trip runs from this table; another format
  // needs only a row.
  const struct {
    const char* name;
    zeXMLRootKind root;
    const char* text;
    const wchar_t* type;
    std::function<int(zcDocument*, zcDictionary*, const std::wstring&, const SExportOptions&, const zsXMLExportOptions&,
                      std::wstring*)>
        write;
  } cases[] = {
      {"a.tmx", zeXMLRootKind::TMX, kTMX, L"TMX", OutputTMX},
      {"a.xlf", zeXMLRootKind::XLIFF, kXLIFF, L"XLIFF", OutputXLIFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded first;
    Read(first, c.root, c.text, c.type);
    ASSERT_EQ(first.rc, 0);
    const std::string path = Path(c.name);
    std::wstring error;
    ASSERT_EQ(c.write(&first.doc, first.doc.GetDictionary(), zFromUTF8(path), SExportOptions{}, zsXMLExportOptions{}, &error), 0)
        << zToUTF8(error);
    // An independent parser judges the file first, since the project's own reader might accept a
    // mistake its own writer makes.
    EXPECT_EQ(Xmllint(path), 0);
    Loaded back;
    ReadFile(back, c.root, zFromUTF8(path), c.type);
    ASSERT_EQ(back.rc, 0);
    // Shapes are compared rather than bytes, so the writer is free to lay the file out
    // differently. Both sides start at the dictionary, which brings the levels above the entries
    // into the comparison.
    EXPECT_EQ(Shape(back.doc.GetDictionary()), Shape(first.doc.GetDictionary()));
  }
}

TEST(TranslationWrite, AFailedWriteLeavesTheTargetAsItWas) {
  Loaded l;
  Read(l, zeXMLRootKind::TMX, kTMX, L"TMX");
  ASSERT_EQ(l.rc, 0);
  std::wstring error;
  // A folder that does not exist: nothing is written, the error names the path.
  EXPECT_EQ(OutputTMX(&l.doc, l.doc.GetDictionary(), L"/nonexistent-folder/x.tmx", SExportOptions{}, zsXMLExportOptions{},
                      &error),
            -1);
  // The path has to be in the message, so a bare failure text would not pass.
  EXPECT_NE(error.find(L"/nonexistent-folder/x.tmx"), std::wstring::npos);
  // A document without the TMX entry is refused.
  zcDocument empty;
  // The type name alone doesn't supply the entry the writer needs. The call below also passes null
  // for the dictionary and the error string, so -1 is the only sign of the refusal.
  empty.CreateDoc(L"TMX");
  EXPECT_EQ(OutputTMX(&empty, nullptr, zFromUTF8(Path("none.tmx")), SExportOptions{}, zsXMLExportOptions{}, nullptr), -1);
}

TEST(TBXTokens, ClassesOfTheHookedNames) {
  // Comes before the first lookup; the expectations below all rely on this one call.
  InitTBXTokens();
  EXPECT_EQ(GetTokenFromInputString(L"martif"), TBX_MARTIF);
  EXPECT_EQ(GetTokenFromInputString(L"martifHeader"), TBX_MARTIFHEADER);
  EXPECT_EQ(GetTokenFromInputString(L"ntig"), TBX_NTIG);
  EXPECT_EQ(GetTokenFromInputString(L"auxInfo"), TBX_AUXINFO);
  EXPECT_EQ(GetTokenFromInputString(L"body"), TBX_BODY);
  EXPECT_EQ(GetTokenFromInputString(L"termGrp"), TBX_TERMGRP);
  EXPECT_EQ(GetTokenFromInputString(L"descrip"), TBX_DESCRIP);
  // Exact names only.
  EXPECT_EQ(GetTokenFromInputString(L"Martif"), TBX_OTHER);
  // An empty name is no error, just another unknown name.
  EXPECT_EQ(GetTokenFromInputString(L""), TBX_OTHER);
  // The parser's UTF-16 names give the same classes.
  EXPECT_EQ(GetTokenFromInputString(std::u16string_view(u"martifHeader")), TBX_MARTIFHEADER);
  EXPECT_EQ(GetTokenFromInputString(std::u16string_view(u"termGrp")), TBX_TERMGRP);
  EXPECT_EQ(GetTokenFromInputString(std::u16string_view(u"Martif")), TBX_OTHER);
  // A name with a character outside ASCII must fall through to TBX_OTHER as well, though it
  // differs from "martif" in one letter only.
  EXPECT_EQ(GetTokenFromInputString(L"m\u00e4rtif"), TBX_OTHER);
}

}  // namespace
