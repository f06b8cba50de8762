// The TBX, TMX and XLIFF drivers without a window: TBX's structural conversion (header entry,
// term lines per tig, palette, right-to-left terms, newlines, language subsets, text of elements
// without a node), the orderly stops (memory limit, cancel) and hostile files, and saving back:
// files written by the drivers are well-formed (xmllint) and read back by translate-toolkit,
// saves are atomic and a partial load refuses to overwrite its source.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "editor/formats/tbximporter.h"
#include "editor/formats/translationimporters.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace {

// The lambda runs once, on the first call, so every helper and test of one run shares a single
// folder, and the process ID in its name keeps two runs at the same time apart. The path ends in a
// slash because callers append file names directly. The result of mkdir is not looked at: if the
// folder could not be made, the writes into it fail later.
std::string Dir() {
  static const std::string dir = [] {
    std::string d = testing::TempDir() + "zd_translation_drivers_" + std::to_string(getpid()) + "/";
    mkdir(d.c_str(), 0700);
    return d;
  }();
  return dir;
}

// The stream is a temporary that is closed at the end of its statement, so the text is on disk
// before the path is returned. Binary mode keeps line breaks as given. A file of the same name is
// overwritten, which the loops below rely on when each case reuses one name.
std::string Write(const std::string& name, const std::string& text) {
  const std::string path = Dir() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// `command -v` exits with 0 only if the shell finds the tool, which lets a test skip itself where
// the tool is not installed.
bool HaveTool(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// The result is the raw status of system(), so only a comparison with 0 means something: an exit
// code of 1 comes back as 256 on Linux. The command's own output is thrown away.
int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// One load with all that it produced. The order of the members matters: they are destroyed from
// the last to the first, so the importer goes before the document attached to it. The result
// starts at -1, so a load that never ran does not look like a success.
struct Load {
  zcDocument doc;
  std::unique_ptr<CXMLImporter> io;
  int rc = -1;
  std::vector<std::wstring> errors;
  bool HasError(const wchar_t* part) const {
    for (const std::wstring& e : errors)
      if (e.find(part) != std::wstring::npos) return true;
    return false;
  }
  std::string AllErrors() const {
    std::string s;
    for (const std::wstring& e : errors) s += zToUTF8(e) + "\n";
    return s;
  }
};

// Takes ownership of the importer. A test that wants to set it up or question it keeps the raw
// pointer as well, which stays valid as long as the Load lives. The document is attached and the
// source named before loading, and the load errors are copied so that the helpers can search them.
void Open(Load& l, CXMLImporter* io, const std::string& path) {
  l.io.reset(io);
  l.io->AttachDoc(&l.doc);
  l.io->OpenDatasource(zFromUTF8(path));
  int progress = 0;
  std::wstring status;
  l.rc = l.io->LoadDictionary(progress, status);
  for (int i = 0; i < l.io->GetNumLoadErrors(); ++i) l.errors.push_back(l.io->GetLoadError(i));
}

// Returns a bare pointer because Open puts it into the unique_ptr of the Load; a caller that does
// not pass it on has to delete it.
CTBXImporter* TBX(zsTBXImportSettings s = {}) { return new CTBXImporter(s); }

// Null when the load left no dictionary. Tests that use the result without a check have asserted
// or expect a load that leaves one.
zcLanguage* Section(Load& l) { return l.doc.GetDictionary() ? l.doc.GetDictionary()->GetLanguage(0) : nullptr; }

// The entry whose lemma sign is `lemma`.
zcEntry* Entry(Load& l, const std::wstring& lemma) {
  // A missing section ends the loop before its first step, so the caller gets null just as for a
  // lemma that is not there. With equal lemmas the first entry wins.
  zcLanguage* s = Section(l);
  for (int i = 0; s && i < s->GetNumEntries(); ++i)
    if (s->GetEntry(i)->GetLemmaSignL() == lemma) return s->GetEntry(i);
  return nullptr;
}

// "code:term" for every term line of the entry, in order.
std::vector<std::wstring> TermLines(zcEntry* e) {
  // A null entry gives an empty list. A child counts as a term line if its element declares an
  // attribute named Term, so a plain note directly under the entry is passed over. A `de` child
  // whose Term is Hund becomes "de:Hund".
  std::vector<std::wstring> out;
  for (int i = 0; e && i < e->GetNumChildren(); ++i) {
    zcNode* c = e->GetChild(i);
    zcAttribute* t = c->GetElement() ? c->GetElement()->FindAttributeByName(L"Term") : nullptr;
    if (t) out.push_back(std::wstring(c->GetElement()->GetName()) + L":" + c->GetAttributeDisplayAsString(t, L","));
  }
  return out;
}

// Walks the tree depth first and closes each child with a bar, so texts of neighbouring nodes
// cannot run together into a false match. An element holding x and a child element holding y gives
// "x|y||". Attributes are not visited: a term kept in the Term attribute does not show up here and
// has to be checked through TermLines.
std::wstring AllText(zcNode* n) {
  if (!n) return L"";
  if (n->GetClassType() == NODE_TEXTNODE || n->GetClassType() == NODE_CDATA) return static_cast<zcText*>(n)->GetText();
  std::wstring s;
  for (int i = 0; i < n->GetNumChildren(); ++i) s += AllText(n->GetChild(i)) + L"|";
  return s;
}

// Wraps entries in a complete martif document. With the header the load yields one entry more than
// the termEntry elements given, which the entry counts in the tests include; passing false leaves
// that extra entry out.
std::string TBXFile(const std::string& entries, bool header = true) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" xml:lang=\"en\">\n") +
         (header ? "<martifHeader><fileDesc><sourceDesc><p>From a test</p></sourceDesc></fileDesc></martifHeader>\n" : "") +
         "<text><body>\n" + entries + "</body></text></martif>\n";
}

// Two entries with three language sets and six terms. The first puts its terms in tig, the second
// in ntig with a termGrp, so both forms of nesting are covered. Several tests below count on
// exactly these numbers and on the terms being in this order.
const char* const kThreeTigs =
    "<termEntry id=\"e1\"><descrip type=\"definition\">a building</descrip>"
    "<langSet xml:lang=\"en\"><tig><term>house</term><termNote type=\"partOfSpeech\">noun</termNote></tig>"
    "<tig><term>home</term></tig><tig><term>dwelling</term></tig></langSet>"
    "<langSet xml:lang=\"he\"><tig><term>בית</term></tig></langSet></termEntry>\n"
    "<termEntry id=\"e2\"><langSet xml:lang=\"de\"><ntig><termGrp><term>Hund</term><termNote type=\"gender\">m</termNote>"
    "</termGrp></ntig><ntig><termGrp><term>Köter</term></termGrp></ntig></langSet></termEntry>\n";

TEST(TBXImporter, HeaderEntryAndOneTermLinePerTerm) {
  Load l;
  Open(l, TBX(), Write("three.tbx", TBXFile(kThreeTigs)));
  ASSERT_EQ(l.rc, 0) << l.AllErrors();
  EXPECT_TRUE(zIsTermDocument(&l.doc));
  // Every type the file brought has its styles: the editor finds nothing to repair.
  EXPECT_FALSE(zCheckStyles(&l.doc, false));
  zcLanguage* s = Section(l);
  ASSERT_TRUE(s);
  EXPECT_STREQ(s->GetElement()->GetName(), L"Section");
  // Two termEntry elements and the entry made from the martifHeader.
  EXPECT_EQ(s->GetNumEntries(), 3);
  zcEntry* header = Entry(l, L"_MARTIF HEADER_");
  ASSERT_TRUE(header);
  EXPECT_NE(AllText(header).find(L"From a test"), std::wstring::npos);
  zcEntry* house = Entry(l, L"house");
  ASSERT_TRUE(house);
  // The three English tigs become three lines under the same code, in file order, followed by the
  // single Hebrew one.
  EXPECT_EQ(TermLines(house), (std::vector<std::wstring>{L"en:house", L"en:home", L"en:dwelling", L"he:בית"}));
  // The note of the first tig stays with the first term line.
  EXPECT_NE(AllText(house->GetChild(1)).find(L"noun"), std::wstring::npos) << AllText(house);
  zcEntry* dog = Entry(l, L"Hund");
  ASSERT_TRUE(dog);
  EXPECT_EQ(TermLines(dog), (std::vector<std::wstring>{L"de:Hund", L"de:Köter"}));
  const CTBXImporter* io = static_cast<const CTBXImporter*>(l.io.get());
  EXPECT_EQ(io->GetEntriesLoaded(), 2);
  EXPECT_EQ(io->GetTermsLoaded(), 3);  // language sets, not terms
  EXPECT_FALSE(io->IsPartial());

  // The same entries without a martifHeader: the header entry must come from the file and not be
  // added to each termbase.
  Load noHeader;
  Open(noHeader, TBX(), Write("noheader.tbx", TBXFile(kThreeTigs, false)));
  ASSERT_EQ(noHeader.rc, 0);
  EXPECT_FALSE(Entry(noHeader, L"_MARTIF HEADER_"));
}

TEST(TBXImporter, TwelveLanguagesPaletteAndRightToLeft) {
  // The order of the codes decides the expected colours, since they are handed out by position: sv
  // is eighth, fi ninth, ar tenth. Moving a code here means changing the table below. Arabic is
  // the one right-to-left language in the list.
  const char* codes[] = {"en", "de", "fr", "es", "it", "pt", "nl", "sv", "fi", "ar", "ja", "ru"};
  std::string entry = "<termEntry>";
  for (const char* c : codes) entry += std::string("<langSet xml:lang=\"") + c + "\"><tig><term>t-" + c + "</term></tig></langSet>";
  entry += "</termEntry>";
  Load l;
  Open(l, TBX(), Write("twelve.tbx", TBXFile(entry)));
  ASSERT_EQ(l.rc, 0) << l.AllErrors();
  zcStyles* set = l.doc.GetStyleSet(0);
  ASSERT_TRUE(set);
  const struct {
    const wchar_t* code;
    const wchar_t* colour;
    bool rtl;
  } cases[] = {
      // The ninth language takes the ninth colour; the tenth and every later one the last.
      {L"en", L"963C3C", false}, {L"sv", L"005263", false}, {L"fi", L"08215A", false},
      {L"ar", L"21004A", true},  {L"ja", L"21004A", false}, {L"ru", L"21004A", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(zToUTF8(c.code));
    zcElement* e = l.doc.GetDTD()->FindElementByName(c.code);
    ASSERT_TRUE(e);
    zcStyleElement* st = set->FindElementStyle(e);
    ASSERT_TRUE(st);
    std::wstring colour = st->GetColourF();
    // Only the colour value matters, so the case of its hex digits is evened out before comparing.
    for (wchar_t& ch : colour) ch = towupper(ch);
    EXPECT_EQ(colour, c.colour);
    zcAttribute* term = e->FindAttributeByName(L"Term");
    ASSERT_TRUE(term);
    EXPECT_EQ(term->TestFlag(ATTRFLAG_RTL), c.rtl);
  }
  // One description for each of the twelve languages, gathered under the same special type.
  zcSpecialType* special = l.doc.FindSpecial(SPECIAL_TERM_TERM, false);
  ASSERT_TRUE(special);
  EXPECT_EQ(special->aDesc.size(), 12u);
}

TEST(TBXImporter, NewlinesAsPercentMarkupOnlyWhenAsked) {
  const std::string file = TBXFile("<termEntry><langSet xml:lang=\"en\"><tig><term>two\nlines</term></tig></langSet></termEntry>");
  // The same file is read with both settings, so the setting alone accounts for the difference in
  // the term.
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace);
    zsTBXImportSettings s;
    s.bReplaceNewlines = replace;
    Load l;
    Open(l, TBX(s), Write("newline.tbx", file));
    ASSERT_EQ(l.rc, 0);
    // The lookup by lemma is the check itself: it finds the entry only if the line break was kept
    // as it is, or turned into the two characters %n.
    EXPECT_TRUE(Entry(l, replace ? L"two%nlines" : L"two\nlines"));
  }
}

// The list is split at commas, blanks around a code are cut and empty pieces dropped, so " en ,
// ,he,, " selects en and he. With all languages switched on the list is still parsed, as the
// selected codes show, but leaves nothing out. An empty list with the switch off selects no
// language at all.
TEST(TBXImporter, LanguageSubsetTrimsCodesAndSkipsTheRest) {
  const struct {
    const char* list;
    bool all;
    std::vector<std::wstring> selected;
    std::vector<std::wstring> lines;
  } cases[] = {
      {" en , ,he,, ", false, {L"en", L"he"}, {L"en:house", L"en:home", L"en:dwelling", L"he:בית"}},
      {"HE", false, {L"HE"}, {}},  // codes match with their case
      {"", false, {}, {}},
      {"de", true, {L"de"}, {L"en:house", L"en:home", L"en:dwelling", L"he:בית"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    zsTBXImportSettings s;
    s.bLoadAllLanguages = c.all;
    s.sLanguageList = zFromUTF8(c.list);
    Load l;
    auto* io = TBX(s);
    Open(l, io, Write("subset.tbx", TBXFile(kThreeTigs)));
    ASSERT_EQ(l.rc, 0);
    // Checks the parsed list apart from its effect: "HE" is kept as a selected code although it
    // matches no language set in the file.
    EXPECT_EQ(std::vector<std::wstring>(io->GetSelectedLanguages().begin(), io->GetSelectedLanguages().end()), c.selected);
    zcLanguage* sec = Section(l);
    // The count is the same in every case: an entry whose languages were all skipped still exists,
    // only without term lines.
    ASSERT_EQ(sec->GetNumEntries(), 3);
    zcEntry* first = nullptr;
    for (int i = 0; i < sec->GetNumEntries(); ++i)
      if (sec->GetEntry(i)->GetNumChildren() && sec->GetEntry(i)->GetLemmaSignL() != L"_MARTIF HEADER_" &&
          TermLines(sec->GetEntry(i)).size() != 2)
        first = sec->GetEntry(i);
    std::vector<std::wstring> lines;
    for (int i = 0; i < sec->GetNumEntries(); ++i) {
      auto t = TermLines(sec->GetEntry(i));
      // The German entry is left out of the comparison. It has lines only when all languages are
      // loaded, so the expected lists can name the lines of the house entry alone.
      if (!t.empty() && t[0].rfind(L"de:", 0) == 0) continue;
      lines.insert(lines.end(), t.begin(), t.end());
    }
    (void)first;
    EXPECT_EQ(lines, c.lines);
    // A load limited by a language list counts as partial even if the list matches nothing, and
    // that is what later forbids saving over the source.
    EXPECT_EQ(io->IsPartial(), !c.all);
  }
}

// Text of an element that got no node is dropped, never given to another node.
TEST(TBXImporter, TextOfAnElementWithoutANodeIsDropped) {
  // Section is the name of the document's own element above the entries. Inside a termEntry it
  // gets no node, and neither its direct text nor the text of the descrip within it may turn up
  // elsewhere.
  Load l;
  Open(l, TBX(),
       Write("nonode.tbx", TBXFile("<termEntry><Section>LEAK1<descrip>LEAK2</descrip></Section>"
                                   "<langSet xml:lang=\"en\"><tig><term>kept</term></tig></langSet></termEntry>")));
  ASSERT_EQ(l.rc, 0) << l.AllErrors();
  // Finding the entry by its term shows that the language set after the dropped element was still
  // read.
  zcEntry* e = Entry(l, L"kept");
  ASSERT_TRUE(e);
  EXPECT_EQ(AllText(e).find(L"LEAK"), std::wstring::npos) << AllText(e);
  // Searches the whole section too, since stray text could also have landed outside the entry.
  EXPECT_EQ(AllText(Section(l)).find(L"LEAK"), std::wstring::npos);
}

// What a term element holds beside its text, and text around it, leave the term lines as they
// always were: the term is the last piece of text the line itself holds, other text and elements
// stay on the line.
TEST(TBXImporter, TermTextsWithMixedContentEmptyTermsAndTextAroundThem) {
  // The expected lines show the finer rules. Text after an inline element, like "c" or "tail", is
  // in neither the Term nor the line. An empty term in a tig gives no line unless a note keeps it,
  // while one in an ntig leaves a line without a Term. Text before the first tig joins its term,
  // as in "beforet1"; text between or after tigs vanishes. A Term attribute in the file gives way
  // to the element's text, and without such text it gives no line.
  const struct {
    const char* label;
    const char* langSets;
    std::vector<std::wstring> lines;  // the entry's term lines as XML, without node IDs
    // The headword comes from the first line that has a Term. In the case of empty terms that is
    // the second line, so the lemma is "after empty". It is compared unescaped, unlike the XML
    // above.
    const wchar_t* lemma;
  } cases[] = {
      {"mixed content",
       "<langSet xml:lang=\"en\"><tig><term>a<hi>b</hi>c</term><termNote type=\"pos\">noun</termNote></tig>"
       "<tig><term>x<hi>y</hi></term></tig><tig><term><hi>only</hi>tail</term></tig></langSet>",
       {L"<en Term=\"a\"><hi>b</hi><termNote type=\"pos\">noun</termNote></en>", L"<en Term=\"x\"><hi>y</hi></en>",
        L"<en><hi>only</hi></en>"},
       L"a"},
      {"empty terms",
       "<langSet xml:lang=\"en\"><tig><term/></tig><tig><term></term><termNote>n</termNote></tig>"
       "<tig><term>after empty</term></tig></langSet>",
       {L"<en><termNote>n</termNote></en>", L"<en Term=\"after empty\"></en>"},
       L"after empty"},
      {"terms in ntig",
       "<langSet xml:lang=\"de\"><ntig><termGrp><term>Hund</term><termNote type=\"gender\">m</termNote>"
       "</termGrp></ntig>"
       "<ntig><termGrp><term>K\xC3\xB6ter</term></termGrp></ntig><ntig><termGrp><term/></termGrp></ntig></langSet>",
       {L"<de Term=\"Hund\"><ntig><termNote type=\"gender\">m</termNote></ntig></de>",
        L"<de Term=\"K\u00F6ter\"><ntig></ntig></de>", L"<de><ntig></ntig></de>"},
       L"Hund"},
      {"text around the tigs",
       "<langSet xml:lang=\"en\">before<tig><term>t1</term></tig>between<tig><term>t2</term></tig>after</langSet>",
       {L"<en Term=\"beforet1\"></en>", L"<en Term=\"t2\"></en>"},
       L"beforet1"},
      {"text and an element before the term",
       "<langSet xml:lang=\"en\">x<descrip>d</descrip><tig><term>t</term></tig></langSet>",
       {L"<en Term=\"t\">x<descrip>d</descrip></en>"},
       L"t"},
      {"Term attributes of the file",
       "<langSet xml:lang=\"en\"><tig><term Term=\"attr\" id=\"t6\">text</term></tig><tig><term Term=\"attr2\"/></tig>"
       "<tig><term Term=\"a3\">z</term></tig></langSet>"
       "<langSet xml:lang=\"fr\">lead<tig><term Term=\"q\">t</term></tig></langSet>",
       {L"<en Term=\"text\" id=\"t6\"></en>", L"<en Term=\"z\"></en>", L"<fr Term=\"leadt\"></fr>"},
       L"text"},
      {"entities and a line break",
       "<langSet xml:lang=\"en\"><tig><term>a &amp; b&#10;c &#x1F600;</term></tig>"
       "<tig><term>&amp; &amp;</term></tig></langSet>",
       {L"<en Term=\"a &amp; b&#10;c \U0001F600\"></en>", L"<en Term=\"&amp; &amp;\"></en>"},
       L"a & b\nc \U0001F600"},
      // The parser hands a character reference over as a piece of its own: white space alone in a
      // piece is still part of the text around it.
      {"tabs and line breaks as references",
       "<langSet xml:lang=\"en\"><tig><term>x&#9;&#9;y&#10;</term></tig><tig><term>&#10;z</term></tig></langSet>",
       {L"<en Term=\"x&#9;&#9;y&#10;\"></en>", L"<en Term=\"&#10;z\"></en>"},
       L"x\t\ty\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Load l;
    const std::string entry = std::string("<termEntry id=\"e\">") + c.langSets + "</termEntry>";
    // Written without a header, so the termEntry is the only entry and can be fetched by index 0.
    Open(l, TBX(), Write("termtexts.tbx", TBXFile(entry, false)));
    ASSERT_EQ(l.rc, 0) << l.AllErrors();
    zcLanguage* s = Section(l);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->GetNumEntries(), 1);
    zcEntry* e = s->GetEntry(0);
    std::vector<std::wstring> lines;
    for (int i = 0; i < e->GetNumChildren(); ++i) lines.push_back(e->GetChild(i)->GenerateXML(true, false, true));
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(e->GetLemmaSignL(), c.lemma);
  }
}

// The terms run from w0 to w(n-1), all different, so a lookup by lemma hits exactly one entry.
std::string ManyEntries(int n) {
  std::string s;
  for (int i = 0; i < n; ++i)
    s += "<termEntry><langSet xml:lang=\"en\"><tig><term>w" + std::to_string(i) + "</term></tig></langSet></termEntry>\n";
  return s;
}

// Stands in for the window that receives progress messages. Its return value is the user's answer:
// false asks the load to stop. The same answer goes to every method called, while only the first
// argument of UpdateProgress is recorded.
class Answer : public zcInterface {
public:
  explicit Answer(bool go) : m_bGo(go) {}
  bool ICallMethod(const char* method, const std::vector<std::wstring>& args) override {
    if (std::string(method) == "UpdateProgress" && !args.empty()) texts.push_back(args[0]);
    return m_bGo;
  }
  std::vector<std::wstring> texts;

private:
  bool m_bGo;
};

// A fixed reading in bytes, 500 times 1,048,576, which the progress text shows as 500MB. It
// replaces the real memory use of the process, so the outcome does not depend on the machine.
uint64_t FiveHundredMB() { return uint64_t(500) << 20; }

// Both stops count as a successful load with result 0, which is why the test looks for the load
// errors and the partial mark. In the memory case the receiver agrees to go on and 500MB exceeds
// the limit of 150; in the cancel case a limit of 0 switches the memory check off and the
// receiver's answer ends the load.
TEST(TBXImporter, MemoryLimitAndCancelStopTheLoadKeepingTheEntries) {
  const std::string path = Write("many.tbx", TBXFile(ManyEntries(200)));
  const struct {
    const char* name;
    int64_t limit;
    bool answer;
    const wchar_t* loadError;
    const wchar_t* reason;
  } cases[] = {
      {"memory", 150, true, L"reaching the selected memory usage limit", L"Reason: The selected memory usage limit was reached"},
      {"cancel", 0, false, L"due to user cancellation", L"Reason: User cancelled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    zsTBXImportSettings s;
    s.nMaxMemoryUsageMB = c.limit;
    auto* io = TBX(s);
    // A short interval, so that a check falls well inside a file of 200 entries. This and the
    // memory function must be set before Open, which runs the whole load.
    io->m_nCheckEvery = 50;
    io->m_pMemoryInUse = &FiveHundredMB;
    // Declared before the Load, so it outlives the importer that was given its address.
    Answer answer(c.answer);
    io->SetInterfaceProgress(&answer);
    Load l;
    Open(l, io, path);
    EXPECT_EQ(l.rc, 0);
    EXPECT_TRUE(l.HasError(c.loadError)) << l.AllErrors();
    EXPECT_TRUE(l.HasError(c.reason)) << l.AllErrors();
    EXPECT_TRUE(io->IsPartial());
    ASSERT_FALSE(answer.texts.empty());
    EXPECT_NE(answer.texts[0].find(L"Loaded "), std::wstring::npos);
    EXPECT_NE(answer.texts[0].find(L"(memory usage 500MB)"), std::wstring::npos);
    // Stopped at the first check: what was read is there and end-processed.
    const int entries = Section(l)->GetNumEntries();
    EXPECT_GT(entries, 5);
    EXPECT_LT(entries, 200);
    // The first entry of the file must be complete enough to be found by its lemma.
    EXPECT_TRUE(Entry(l, L"w0"));
  }
  // Without a limit and with a receiver that lets it go on, everything loads.
  auto* io = TBX();
  io->m_nCheckEvery = 50;
  io->m_pMemoryInUse = &FiveHundredMB;
  Answer go(true);
  io->SetInterfaceProgress(&go);
  Load l;
  Open(l, io, path);
  EXPECT_EQ(l.rc, 0);
  // The 200 entries and the header entry.
  EXPECT_EQ(Section(l)->GetNumEntries(), 201);
  EXPECT_FALSE(io->IsPartial());
}

// Zero and negative values mean no limit and come out as 0. Positive values below 150 are raised
// to 150, so 1 and 149 both give 150, while 150 and 4000 stay as they are.
TEST(TBXImporter, LimitSettings) {
  const struct {
    int64_t set, used;
  } cases[] = {{0, 0}, {1, 150}, {149, 150}, {150, 150}, {4000, 4000}, {-5, 0}};
  for (const auto& c : cases) {
    zsTBXImportSettings s;
    s.nMaxMemoryUsageMB = c.set;
    CTBXImporter io(s);
    EXPECT_EQ(io.GetMaxMemoryUsageMB(), c.used) << c.set;
  }
}

// A file that cannot be read whole is refused, as a TMX or native XML file is: nothing of it is
// opened. Only the orderly stops (cancel, memory limit, a term the conversion cannot place) keep
// what was read.
TEST(TBXImporter, BrokenAndHostileFilesGiveClearLoadErrors) {
  // A real file with a known text: if the external entity were read, this text would show up in
  // the document.
  const std::string secret = Write("secret.txt", "SECRET-CONTENT");
  // The truncated case keeps 700 characters: 180 come before the entries and each entry takes 83,
  // so the cut falls inside the seventh. In the expansion case every level is ten times the one
  // before, from 10 characters for a to 100,000 for e, and six references would make 600,000
  // characters out of a short file. The last case has result 0 because a misplaced term is
  // reported without refusing the file.
  const struct {
    const char* name;
    std::string text;
    const wchar_t* message;
    int rc;
  } cases[] = {
      {"truncated", TBXFile(ManyEntries(20)).substr(0, 700), L"Fatal error in file", -1},
      {"external entity",
       "<?xml version=\"1.0\"?><!DOCTYPE martif [<!ENTITY x SYSTEM \"file://" + secret +
           "\">]><martif><text><body><termEntry><langSet xml:lang=\"en\"><tig><term>&x;</term></tig></langSet>"
           "<langSet xml:lang=\"de\"><tig><term>Wort</term></tig></langSet></termEntry></body></text></martif>",
       L"External entity or DTD refused", -1},
      {"expansion bomb",
       "<?xml version=\"1.0\"?><!DOCTYPE martif [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
       "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
       "<martif><text><body><termEntry><langSet xml:lang=\"en\"><tig><term>&e;&e;&e;&e;&e;&e;</term></tig></langSet>"
       "</termEntry></body></text></martif>",
       L"entity expansion", -1},
      // The form csv2tbx writes names its DTD, which is never read: an entity only it could
      // declare is named, not dropped from the term.
      {"entity only the external DTD declares",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE martif PUBLIC \"ISO 12200:1999A//DTD MARTIF core "
       "(DXFcdV04)//EN\" \"TBXcdv04.dtd\">\n<martif type=\"TBX\" xml:lang=\"en\"><text><body><termEntry>"
       "<langSet xml:lang=\"en\"><tig><term>caf&eacute; au lait</term></tig></langSet></termEntry></body></text></martif>",
       L"The entity &eacute; is declared nowhere in the file", -1},
      {"no termbase", "<lexicon><entry/></lexicon>", L"holds no TBX termbase", -1},
      {"not XML", "\x01\x02 plain bytes", L"Fatal error", -1},
      {"term outside a language set",
       "<martif><text><body><termEntry><term>stray</term></termEntry></body></text></martif>",
       L"'term' element under unknown parent - if you're unable to import your data, please send a copy or a sample to support@",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load l;
    Open(l, TBX(), Write("bad.tbx", c.text));
    EXPECT_EQ(l.rc, c.rc) << l.AllErrors();
    EXPECT_TRUE(l.HasError(c.message)) << l.AllErrors();
    // A refused file may leave no dictionary behind, so the content is only searched if there is
    // one.
    if (l.doc.GetDictionary()) {
      EXPECT_EQ(AllText(l.doc.GetDictionary()).find(L"SECRET"), std::wstring::npos);
      // Terms sit in attributes, which AllText does not visit, so the term lines are searched
      // separately.
      for (int i = 0; i < Section(l)->GetNumEntries(); ++i)
        for (const std::wstring& t : TermLines(Section(l)->GetEntry(i))) EXPECT_EQ(t.find(L"SECRET"), std::wstring::npos);
    }
    // What a refused file left in the document is not to be saved over its source.
    if (c.rc < 0 && l.doc.GetDictionary()) {
      EXPECT_TRUE(static_cast<CTBXImporter*>(l.io.get())->IsPartial());
    }
  }
  // A missing file fails with the same result of -1, but with a message of its own.
  Load missing;
  Open(missing, TBX(), Dir() + "does-not-exist.tbx");
  EXPECT_EQ(missing.rc, -1);
  EXPECT_TRUE(missing.HasError(L"Could not read the file"));
}

TEST(TBXImporter, MergeIntoADictionaryIsRefusedAndChangesNothing) {
  Load first;
  Open(first, TBX(), Write("merge.tbx", TBXFile(kThreeTigs)));
  ASSERT_EQ(first.rc, 0);
  const int before = Section(first)->GetNumEntries();
  // A second importer works on the document the first one filled. It is a local object and not
  // handed to Open, because Open would start an ordinary load instead of a merge.
  CTBXImporter io{zsTBXImportSettings{}};
  io.AttachDoc(&first.doc);
  io.OpenDatasource(zFromUTF8(Dir() + "merge.tbx"));
  int progress = 0;
  std::wstring status;
  EXPECT_EQ(io.LoadMerge(progress, status), -1);
  ASSERT_GT(io.GetNumLoadErrors(), 0);
  EXPECT_NE(std::wstring(io.GetLoadError(0)).find(L"cannot be merged"), std::wstring::npos);
  // The refusal has to come before anything is added to the section.
  EXPECT_EQ(Section(first)->GetNumEntries(), before);
  // Lets go of the document, which belongs to the first Load and lives on after this importer.
  io.DetachDoc();
}

// ---- saving back

TEST(TBXImporter, SavedTBXIsWellFormedAndReadsBack) {
  Load l;
  Open(l, TBX(), Write("save.tbx", TBXFile(kThreeTigs)));
  ASSERT_EQ(l.rc, 0);
  const std::string out = Dir() + "saved.tbx";
  ASSERT_EQ(l.io->SaveAs(zFromUTF8(out)), 0);
  // After a SaveAs the importer's source is the new file, so a later Save goes there.
  EXPECT_EQ(l.io->GetDatasource(), zFromUTF8(out));
  // There is no skip for xmllint, unlike for the toolkit: without it this check fails.
  EXPECT_EQ(Shell("xmllint --noout '" + out + "'"), 0);
  // Our reader reads it back the same.
  Load back;
  Open(back, TBX(), out);
  ASSERT_EQ(back.rc, 0) << back.AllErrors();
  EXPECT_EQ(TermLines(Entry(back, L"house")), TermLines(Entry(l, L"house")));
  EXPECT_EQ(TermLines(Entry(back, L"Hund")), TermLines(Entry(l, L"Hund")));
  EXPECT_TRUE(Entry(back, L"_MARTIF HEADER_"));
  // Comes after the checks that need no toolkit, so those have run and still count where it is
  // missing.
  if (!HaveTool("tbx2po")) GTEST_SKIP() << "translate-toolkit is not installed";
  const std::string po = Dir() + "saved.po";
  ASSERT_EQ(Shell("tbx2po '" + out + "' '" + po + "'"), 0);
  const std::string text = ReadAll(po);
  EXPECT_NE(text.find("msgid \"house\""), std::string::npos) << text;
}

// translate-toolkit's reading of a translation file: "source=target" per unit, both as Python
// writes them (repr), so line breaks and tabs show.
std::string ToolkitUnits(const std::string& path) {
  // The script leaves out header units and prints one line per unit, for example 'zebra'='Zebra'.
  // It runs under /usr/bin/python3, so that interpreter must be able to import the translate
  // package; finding the toolkit's commands on the path is not enough.
  const std::string script = Write("units.py",
                                   "import sys\nfrom translate.storage import factory\n"
                                   "for u in factory.getobject(sys.argv[1]).units:\n"
                                   "    if not u.isheader(): print(repr(u.source) + '=' + repr(u.target))\n");
  const std::string listed = path + ".units";
  // Error output goes into the same file as the listing. On failure it is returned as the result,
  // so the comparison in the test fails and shows the reason.
  if (std::system(("/usr/bin/python3 '" + script + "' '" + path + "' > '" + listed + "' 2>&1").c_str()) != 0)
    return "translate-toolkit could not read " + path + ": " + ReadAll(listed);
  return ReadAll(listed);
}

// The termbase shows its entries by headword; the saved file keeps the order of the file read,
// and its termEntry elements carry only what the file had (no headword attribute of the editor's,
// which is not TBX). Our reader and translate-toolkit read it back alike.
TEST(TBXImporter, SavedTBXKeepsTheFileOrderAndOnlyTBXAttributes) {
  // The order zebra, apple, mango is neither alphabetical nor its reverse, so a file saved in
  // headword order cannot pass for one saved in file order.
  Load l;
  Open(l, TBX(),
       Write("order.tbx", TBXFile("<termEntry id=\"z\"><langSet xml:lang=\"en\"><tig><term>zebra</term></tig></langSet>"
                                  "<langSet xml:lang=\"de\"><tig><term>Zebra</term></tig></langSet></termEntry>\n"
                                  "<termEntry id=\"a\"><langSet xml:lang=\"en\"><tig><term>apple</term></tig></langSet>"
                                  "<langSet xml:lang=\"de\"><tig><term>Apfel</term></tig></langSet></termEntry>\n"
                                  "<termEntry id=\"m\"><langSet xml:lang=\"en\"><tig><term>mango</term></tig></langSet>"
                                  "<langSet xml:lang=\"de\"><tig><term>Mango</term></tig></langSet></termEntry>\n")));
  ASSERT_EQ(l.rc, 0) << l.AllErrors();
  // Renumbered homonyms and an incomplete mark are the editor's too.
  Entry(l, L"apple")->SetHomNum(2);
  Entry(l, L"apple")->SetIncomplete(true);
  const std::string out = Dir() + "order-saved.tbx";
  ASSERT_EQ(l.io->SaveAs(zFromUTF8(out)), 0);
  const std::string text = ReadAll(out);
  EXPECT_EQ(text.find("LemmaSign"), std::string::npos) << text;
  EXPECT_EQ(text.find("HomNum"), std::string::npos) << text;
  EXPECT_EQ(text.find("Incomplete"), std::string::npos) << text;
  EXPECT_NE(text.find("<termEntry id=\"z\">"), std::string::npos) << text;
  // The search minds the case, so it finds the English terms and not the German Zebra or Mango.
  const size_t zebra = text.find("zebra"), apple = text.find("apple"), mango = text.find("mango");
  EXPECT_TRUE(zebra < apple && apple < mango) << text;
  Load back;
  Open(back, TBX(), out);
  ASSERT_EQ(back.rc, 0) << back.AllErrors();
  for (const wchar_t* lemma : {L"zebra", L"apple", L"mango"}) {
    ASSERT_TRUE(Entry(back, lemma)) << zToUTF8(lemma);
    EXPECT_EQ(TermLines(Entry(back, lemma)), TermLines(Entry(l, lemma)));
  }
  if (!HaveTool("csv2tbx")) GTEST_SKIP() << "translate-toolkit is not installed";
  EXPECT_EQ(ToolkitUnits(out), "'zebra'='Zebra'\n'apple'='Apfel'\n'mango'='Mango'\n");
}

// Only English was loaded, so writing over the source would lose the Hebrew and German terms. Save
// and SaveAs to the same path must both refuse and leave the bytes alone; SaveAs to another path
// works and holds just what was loaded.
TEST(TBXImporter, PartialLoadRefusesSaveOverItsSourceSaveAsWorks) {
  zsTBXImportSettings s;
  s.bLoadAllLanguages = false;
  s.sLanguageList = L"en";
  const std::string src = Write("partial.tbx", TBXFile(kThreeTigs));
  const std::string before = ReadAll(src);
  Load l;
  Open(l, TBX(s), src);
  ASSERT_EQ(l.rc, 0);
  std::vector<zcEntry*> none;
  EXPECT_LT(l.io->Save(none), 0);
  ASSERT_GT(l.io->GetNumSaveErrors(), 0);
  EXPECT_EQ(ReadAll(src), before);
  // Naming the source explicitly must not get round the refusal.
  EXPECT_LT(l.io->SaveAs(zFromUTF8(src)), 0);
  EXPECT_EQ(ReadAll(src), before);
  const std::string other = Dir() + "partial-en.tbx";
  EXPECT_EQ(l.io->SaveAs(zFromUTF8(other)), 0);
  EXPECT_NE(ReadAll(other).find("house"), std::string::npos);
  EXPECT_EQ(ReadAll(other).find("Hund"), std::string::npos);
}

// The file is loaded while the folder is still writable. Mode 0500 then forbids creating files in
// the folder but leaves the source file's own mode alone, so the save fails only if it needs a new
// file there, not one written in place.
TEST(TranslationDrivers, SaveIntoAReadOnlyFolderFailsAndLeavesTheSourceIntact) {
  const std::string folder = Dir() + "ro/";
  mkdir(folder.c_str(), 0700);
  const std::string src = folder + "memory.tmx";
  std::ofstream(src) << "<tmx version=\"1.4\"><header/><body><tu><tuv xml:lang=\"en\"><seg>one</seg></tuv></tu></body></tmx>";
  const std::string before = ReadAll(src);
  Load l;
  Open(l, new CTMXImporter, src);
  ASSERT_EQ(l.rc, 0);
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders (the next test holds for root)";
  chmod(folder.c_str(), 0500);
  std::vector<zcEntry*> none;
  const int rc = l.io->Save(none);
  // Restored before any check, so the folder does not stay read-only whatever the outcome.
  chmod(folder.c_str(), 0700);
  EXPECT_LT(rc, 0);
  EXPECT_GT(l.io->GetNumSaveErrors(), 0);
  EXPECT_EQ(ReadAll(src), before);
}

// A target no user can write, root included: its parent is a regular file. The save fails, says
// so, and neither the source nor that file changes.
TEST(TranslationDrivers, SaveWhereTheParentIsAFileFailsAndLeavesTheSourceIntact) {
  const std::string src = Dir() + "memory-file-parent.tmx";
  std::ofstream(src) << "<tmx version=\"1.4\"><header/><body><tu><tuv xml:lang=\"en\"><seg>one</seg></tuv></tu></body></tmx>";
  const std::string before = ReadAll(src);
  Load l;
  Open(l, new CTMXImporter, src);
  ASSERT_EQ(l.rc, 0);
  // A path that runs through a regular file cannot be opened by anyone, so this failure does not
  // depend on permissions and needs no skip for root.
  const std::string file = Dir() + "not-a-folder";
  std::ofstream(file) << "x";
  EXPECT_LT(l.io->SaveAs(zFromUTF8(file + "/memory.tmx")), 0);
  EXPECT_GT(l.io->GetNumSaveErrors(), 0);
  EXPECT_EQ(ReadAll(file), "x");
  EXPECT_EQ(ReadAll(src), before);
}

// Files written by translate-toolkit, opened by the drivers; TMX changed through the core and
// saved back, read by translate-toolkit's own TMX class; XLIFF written by the driver read back by
// xliff2po.
class ToolkitFiles : public testing::Test {
protected:
  void SetUp() override {
    // A skip in SetUp also skips the body of the test, so the tests of this class can use the
    // toolkit's commands without asking again.
    if (!HaveTool("po2tmx") || !HaveTool("po2xliff") || !HaveTool("csv2tbx")) GTEST_SKIP() << "translate-toolkit is not installed";
    // The first unit has a right-to-left target. The second contains markup characters, which have
    // to be escaped in XML and come back as plain text.
    po = Write("toolkit.po",
               "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
               "msgid \"house\"\nmsgstr \"בית\"\n\nmsgid \"Open <b>file</b> & go\"\nmsgstr \"Öffnen\"\n");
    csv = Write("toolkit.csv", "\"source\",\"target\"\n\"house\",\"בית\"\n\"dog\",\"كلب\"\n\"cat\",\"Кошка\"\n");
  }
  std::string po, csv;
};

TEST_F(ToolkitFiles, TMXChangedAndSavedReadsBackInTheToolkit) {
  // The option -l de only labels the targets as German; the first unit's target is the Hebrew word
  // all the same.
  const std::string tmx = Dir() + "toolkit.tmx";
  ASSERT_EQ(Shell("po2tmx -l de '" + po + "' '" + tmx + "'"), 0);
  Load l;
  Open(l, new CTMXImporter, tmx);
  ASSERT_EQ(l.rc, 0) << l.AllErrors();
  EXPECT_TRUE(l.doc.DocumentTypeIs(L"TMX"));
  EXPECT_TRUE(l.errors.empty()) << l.AllErrors();  // the format's published DTD is no news
  EXPECT_FALSE(zCheckStyles(&l.doc, false));
  // Change the German segment of the first unit through the core.
  zcNode* root = Section(l)->GetEntry(0);
  std::vector<zcNode*> segs;
  zcElement* seg = l.doc.GetDTD()->FindElementByName(L"seg");
  ASSERT_TRUE(seg);
  root->FindDescendantsOfElementType(seg->GetID(), segs);
  // Two units with a source and a target each, in document order, so index 1 is the target of the
  // first unit. The bar in the comparison below is the one AllText puts after a child.
  ASSERT_EQ(segs.size(), 4u);
  ASSERT_EQ(AllText(segs[1]), L"בית|");
  // The new text holds an ampersand and angle brackets, so the save has to escape them for the
  // file to stay well-formed.
  static_cast<zcText*>(segs[1]->GetChild(0))->SetText(std::wstring(L"בית חדש & <גדול>"));
  std::vector<zcEntry*> none;
  // Saves over the source itself, which is allowed here because the load was complete.
  ASSERT_EQ(l.io->Save(none), 0);
  EXPECT_EQ(Shell("xmllint --noout '" + tmx + "'"), 0);
  const std::string check = Write("readtmx.py",
                                  "import sys\nfrom translate.storage import tmx\n"
                                  "store = tmx.tmxfile.parsefile(sys.argv[1])\n"
                                  "for u in store.units:\n    print(u.source + '=' + u.target)\n");
  const std::string listed = Dir() + "tmx-units.txt";
  ASSERT_EQ(std::system(("/usr/bin/python3 '" + check + "' '" + tmx + "' > '" + listed + "'").c_str()), 0);
  const std::string units = ReadAll(listed);
  EXPECT_NE(units.find("house=בית חדש & <גדול>"), std::string::npos) << units;
  // The unit that was not touched must come through the save unchanged as well.
  EXPECT_NE(units.find("Open <b>file</b> & go=Öffnen"), std::string::npos) << units;
}

TEST_F(ToolkitFiles, XLIFFOpensAndWritesBackForTheToolkit) {
  const std::string xlf = Dir() + "toolkit.xlf";
  ASSERT_EQ(Shell("po2xliff '" + po + "' '" + xlf + "'"), 0);
  Load l;
  Open(l, new CXLIFFImporter, xlf);
  ASSERT_EQ(l.rc, 0) << l.AllErrors();
  EXPECT_TRUE(l.doc.DocumentTypeIs(L"XLIFF"));
  EXPECT_FALSE(zCheckStyles(&l.doc, false));
  // The whole XLIFF file is held in one entry, not one entry per unit.
  EXPECT_EQ(Section(l)->GetNumEntries(), 1);
  const std::string out = Dir() + "written.xlf";
  ASSERT_EQ(l.io->SaveAs(zFromUTF8(out)), 0);
  EXPECT_EQ(Shell("xmllint --noout '" + out + "'"), 0);
  const std::string backPo = Dir() + "written.po";
  ASSERT_EQ(Shell("xliff2po '" + out + "' '" + backPo + "'"), 0);
  const std::string text = ReadAll(backPo);
  // Going back to PO closes the circle: the target and the source with markup must equal what the
  // PO file held at the start.
  EXPECT_NE(text.find("msgstr \"בית\""), std::string::npos) << text;
  EXPECT_NE(text.find("msgid \"Open <b>file</b> & go\""), std::string::npos) << text;
}

TEST_F(ToolkitFiles, TBXFromTheToolkitOpensWithRightToLeftTerms) {
  const std::string tbx = Dir() + "toolkit.tbx";
  ASSERT_EQ(Shell("csv2tbx '" + csv + "' '" + tbx + "'"), 0);
  Load l;
  Open(l, TBX(), tbx);
  ASSERT_EQ(l.rc, 0) << l.AllErrors();
  // The command names no target language, so csv2tbx files the second column under the code xx.
  EXPECT_EQ(TermLines(Entry(l, L"house")), (std::vector<std::wstring>{L"en:house", L"xx:בית"}));
  EXPECT_EQ(TermLines(Entry(l, L"cat")), (std::vector<std::wstring>{L"en:cat", L"xx:Кошка"}));
}

// Line breaks and tabs inside segments, terms, sources and targets of the toolkit's files stay
// through open and save, and the toolkit reads them back from what was saved; an XLIFF unit
// without xml:space is marked on save so that the toolkit keeps them too.
TEST_F(ToolkitFiles, LineBreaksAndTabsSurviveOpenSaveAndTheToolkit) {
  // The PO file writes line breaks and tabs as escapes, the CSV file holds the real characters
  // inside quotes. Both describe the same two units, so one expected listing serves every format.
  const std::string layoutPo = Write("layout.po",
                                     "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                                     "msgid \"two\\nlines\"\nmsgstr \"zwei\\nZeilen\"\n\n"
                                     "msgid \"tab\\there\"\nmsgstr \"Tab\\thier\"\n");
  const std::string layoutCsv = Write("layout.csv", "\"source\",\"target\"\n\"two\nlines\",\"zwei\nZeilen\"\n"
                                                    "\"tab\there\",\"Tab\thier\"\n");
  const std::string bareXliff =
      Write("bare.xlf",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff xmlns=\"urn:oasis:names:tc:xliff:document:1.1\" "
            "version=\"1.1\"><file original=\"f\" source-language=\"en\" datatype=\"plaintext\"><body>\n"
            "<trans-unit id=\"1\"><source>two\nlines</source><target>zwei\nZeilen</target></trans-unit>\n"
            "<trans-unit id=\"2\"><source>tab\there</source><target>Tab\thier</target></trans-unit>\n"
            "</body></file></xliff>\n");
  // The doubled backslashes stand for the escapes as Python prints them: a real line break in a
  // unit appears in the listing as a backslash and an n.
  const std::string expected = "'two\\nlines'='zwei\\nZeilen'\n'tab\\there'='Tab\\thier'\n";
  const struct {
    const char* name;
    std::string make;  // the toolkit's command, empty for a file at hand
    std::string file;
    // A function and not an object, because each load takes ownership of a new importer.
    std::function<CXMLImporter*()> driver;
  } cases[] = {
      {"TMX", "po2tmx -l de '" + layoutPo + "' ", Dir() + "layout.tmx", [] { return new CTMXImporter; }},
      {"XLIFF", "po2xliff '" + layoutPo + "' ", Dir() + "layout.xlf", [] { return new CXLIFFImporter; }},
      {"TBX", "csv2tbx '" + layoutCsv + "' ", Dir() + "layout.tbx", [] { return TBX(); }},
      {"XLIFF without xml:space", "", bareXliff, [] { return new CXLIFFImporter; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The command text ends in a space, and the quoted output path is added to it. The file
    // without xml:space was already written above and needs no command.
    if (!c.make.empty()) {
      ASSERT_EQ(Shell(c.make + "'" + c.file + "'"), 0);
    }
    Load l;
    Open(l, c.driver(), c.file);
    ASSERT_EQ(l.rc, 0) << l.AllErrors();
    // Cuts the folder off and puts a prefix before the name, so layout.tmx becomes
    // saved-layout.tmx. The extension stays, which the toolkit's factory uses to pick the format,
    // and the input is not overwritten.
    const std::string out = Dir() + "saved-" + c.file.substr(Dir().size());
    ASSERT_EQ(l.io->SaveAs(zFromUTF8(out)), 0);
    EXPECT_EQ(Shell("xmllint --noout '" + out + "'"), 0);
    EXPECT_EQ(ToolkitUnits(out), expected);
  }
}

}  // namespace
