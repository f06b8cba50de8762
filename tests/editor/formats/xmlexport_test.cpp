// The XML exports: formatted XML (text and paragraph rules, formatting names kept apart from the
// DTD, entry-ID attributes, style variants, the written file parsed by xmllint), raw XML per entry
// into a folder (names, filter, naming script trusted or not, names that leave the folder or
// repeat, a folder that cannot be written), in one file (written aside: a cancel keeps the earlier
// file) and the entry XML view with the user's XSLT passes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Shared/options/options.h"
#include "editor/formats/exporttarget.h"
#include "editor/formats/rawxmlexport.h"
#include "editor/formats/xmlexportdialogs.h"
#include "editor/formats/xmlfexport.h"
#include "quendle/export/exportinfo.h"
#include "quendle/io/exportoptions.h"
#include "quendle/io/ioregistry.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/filter.h"
#include "quendle/model/references.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/path.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string and not as an error, so a missing export
// shows up as a failed comparison in the test that reads it.
std::string Read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Makes the parent folders first and replaces an earlier file. The stream is a temporary that
// closes at the end of its statement, so the content is on disk when the function returns and a
// following xmllint or export sees it whole.
void Write(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

/// Runs a shell command; its standard output.
std::string Shell(const std::string& command)
{
    // The exit status is dropped, so callers that need it append "&& echo valid" or "&& echo ok"
    // and compare the whole output. Only standard output is captured, which is why they also
    // redirect with 2>&1: an error message then breaks the comparison and appears in the failure
    // text.
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// The process ID keeps test runs going on at the same time apart, and the name keeps the tests of
// one run apart. What an earlier process with the same ID left behind is removed first, because
// several tests compare the full list of files.
fs::path TempDir(const std::string& name)
{
    const fs::path dir = fs::temp_directory_path() / ("zd-xmlexport-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

/// Sections A (apple, ant, avocado; ant incomplete) and B (bee, bear) with the default structure.
struct ABDoc
{
    // The DTD has to exist before the dictionary and the entries, since these are allocated by
    // their element ID. The dictionary is made with A as language 0, then B is added.
    ABDoc()
    {
        doc.CreateDoc(L"Zedra");
        doc.CreateDefaultZedraDTD();
        doc.CreateDefaultRefLabels();
        auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
        doc.SetDictionary(dict);
        dict->CreateMonolingual(L"Pets", L"A", 0, L"", L"");
        a = dict->GetLanguage(0);
        b = dict->AddLanguage(L"B", 0);
        for (const wchar_t* w : {L"apple", L"ant", L"avocado"})
            Add(a, w);
        Add(b, L"bee");
        Add(b, L"bear");
        // With ant incomplete, an export with default options has four entries (apple, avocado,
        // bee, bear) and one with bIncludeIncomplete has five, three of them in A.
        Find(L"ant")->SetIncomplete(true);
    }
    zcEntry* Add(zcLanguage* section, const std::wstring& lemma)
    {
        auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
        e->SetLemmaSign(lemma.c_str());
        section->InsertEntry(e);
        return e;
    }
    // Goes by the headword an entry has now: after a test renames apple, only the new headword
    // finds it. Returns null for an unknown headword, and callers use the result unchecked.
    zcEntry* Find(const std::wstring& lemma)
    {
        for (zcLanguage* s : {a, b})
            for (int i = 0; i < s->GetNumEntries(); ++i)
                if (s->GetEntry(i)->GetLemmaSignL() == lemma)
                    return s->GetEntry(i);
        return nullptr;
    }
    // The entries a raw export is expected to take by default, section A before section B and in
    // the order each section holds them.
    std::vector<zcEntry*> Complete()
    {
        std::vector<zcEntry*> out;
        for (zcLanguage* s : {a, b})
            for (int i = 0; i < s->GetNumEntries(); ++i)
                if (!s->GetEntry(i)->IsIncomplete())
                    out.push_back(s->GetEntry(i));
        return out;
    }

    // The sections below are plain pointers to what the dictionary of this document gave out, so
    // they are of use only as long as the document lives.
    zcDocument doc;
    zcLanguage* a = nullptr;
    zcLanguage* b = nullptr;
};

// ---- formatted XML --------------------------------------------------------------------------

std::string Generated(const std::wstring& text, const zsXMLFNames& names = zXMLFFormattingNames(nullptr))
{
    // Runs one text through a new generator, so no formatting left open by one case can reach the
    // next. Without a names argument the names are those for no DTD, which means plain Italic,
    // Bold and so on with no number.
    zcMemoryOutStream out;
    CXMLFGenerator gen(names);
    gen.InitGenerator(&out);
    zWriteMarkedUpText(gen, text);
    return out.GetString();
}

TEST(XMLFGenerator, TextIsEscapedAndMarkersBecomeFormattingElements)
{
    // A marker opens its element the first time and closes it the second, and what is still open
    // at the end of the text is closed there: "x%iy" gives x<Italic>y</Italic>.
    struct Case
    {
        std::wstring text;
        std::string written;
    };
    // The double percent sign is consumed as a pair before markers are looked for, so "a%%ib"
    // gives "a%ib" and opens nothing. A percent sign before an unknown letter stays, as in "50%
    // off". Text that already looks escaped is escaped again, because the input is text and not
    // XML. In the overlapping case the second %i has to close Bold before Italic and open Bold
    // again for "three".
    const Case cases[] = {
        {L"a<b & c", "a&lt;b &amp; c"},
        {L"say \"x\" 'y'", "say &quot;x&quot; &apos;y&apos;"},
        {L"&amp;", "&amp;amp;"},
        {L"x%iy%iz", "x<Italic>y</Italic>z"},
        {L"x%iy", "x<Italic>y</Italic>"},
        {L"100%%", "100%"},
        {L"a%%ib", "a%ib"},
        {L"a%nb", "a\nb"},
        {L"%Ialways%I %Bstrong%B", "<AlwaysItalic>always</AlwaysItalic> <AlwaysBold>strong</AlwaysBold>"},
        {L"%uu%u%rr%r%ll%l%kk%k%bb%b",
         "<Underline>u</Underline><Superscript>r</Superscript><Subscript>l</Subscript><Strikeout>k</Strikeout><Bold>b</Bold>"},
        // Overlapping runs still nest, so the file stays well-formed.
        {L"%ione%btwo%ithree%b", "<Italic>one<Bold>two</Bold></Italic><Bold>three</Bold>"},
        {L"50% off", "50% off"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Generated(c.text), c.written) << testing::PrintToString(c.text);
}

// Between "one" and "two" stands an empty line, since both belong to one entry. ArticleEnd resets
// this, so "three" follows on the next line with no gap.
TEST(XMLFGenerator, ParagraphsAreSeparatedByOneEmptyLineButNotAtTheStartOfAnEntry)
{
    zcMemoryOutStream out;
    CXMLFGenerator gen(zXMLFFormattingNames(nullptr));
    gen.InitGenerator(&out);
    gen.WriteHeader(L"");
    gen.ParagraphBegin(nullptr);
    gen.WriteStr(L"one");
    gen.ParagraphEnd(nullptr);
    gen.ParagraphBegin(nullptr);
    gen.WriteStr(L"two");
    gen.ParagraphEnd(nullptr);
    gen.ArticleEnd(nullptr);
    gen.ParagraphBegin(nullptr);
    gen.WriteStr(L"three");
    gen.ParagraphEnd(nullptr);
    // Neither the picture nor the sound leaves a trace in the expected output, not even the
    // sound's label.
    gen.WriteImageFile(L"pic.png");
    gen.WriteSoundFile(L"s.wav", L"label");
    gen.WriteFooter();
    EXPECT_EQ(out.GetString(), "<root>\none\n\ntwo\nthree\n</root>\n");
}

// Adds a further element to the DTD by name. The ID comes from the DTD itself so that it differs
// from those of the default structure, and ID, name and class are set before the element is handed
// over. It is not deleted here.
zcElement* AddElement(zcDTD* dtd, const wchar_t* name)
{
    auto* e = new zcElement(dtd);
    e->SetID(dtd->AssignTypeID());
    e->SetName(name);
    e->SetClass(NODE_NODE);
    dtd->AddElementLoad(e);
    return e;
}

TEST(XMLFNames, FormattingNamesAreBumpedUntilNoneEqualsAnElement)
{
    struct Case
    {
        // The order matters: a search that went through the elements just once would miss a clash
        // with an element it had already passed.
        std::vector<const wchar_t*> elements;  // in DTD order
        std::wstring italic, bold;
    };
    // For Bold, Bold1 and italic, the name Bold clashes, Bold1 clashes too, and Bold2 is free. The
    // element italic does not touch Italic, because names are compared with their case, as XML
    // does. Italic7 alone changes nothing, since a name is bumped only when it is itself taken.
    const Case cases[] = {
        {{}, L"Italic", L"Bold"},
        {{L"Italic"}, L"Italic1", L"Bold"},
        {{L"Italic", L"Italic1"}, L"Italic2", L"Bold"},
        // The earlier element carries the name the later one bumps to: bumped again.
        {{L"Italic1", L"Italic"}, L"Italic2", L"Bold"},
        {{L"Bold", L"Bold1", L"italic"}, L"Italic", L"Bold2"},
        {{L"Italic7"}, L"Italic", L"Bold"},
    };
    for (const Case& c : cases) {
        // A new document for each case, so elements added for one case cannot cause clashes in the
        // next.
        zcDocument doc;
        doc.CreateDoc(L"Zedra");
        doc.CreateDefaultZedraDTD();
        for (const wchar_t* name : c.elements)
            AddElement(doc.GetDTD(), name);
        const zsXMLFNames names = zXMLFFormattingNames(doc.GetDTD());
        // Index 0 holds the name for italic and index 2 the one for bold; the order of this array
        // is part of what the generator relies on.
        EXPECT_EQ(names[0], c.italic) << c.elements.size();
        EXPECT_EQ(names[2], c.bold) << c.elements.size();
        // Checks that the bumped name also reaches the output, in the opening and in the closing
        // tag alike.
        EXPECT_EQ(Generated(L"%ix%i", names), "<" + zToUTF8(c.italic) + ">x</" + zToUTF8(c.italic) + ">");
    }
}

// A space is not allowed in an XML attribute name, so "entry id" becomes "entry_id". An empty
// setting stays empty and is not turned into some valid name, because empty means that no
// attribute is written.
TEST(XMLFNames, SettingsBecomeValidAttributeNames)
{
    zcOptions* options = zGetOptions();
    options->SetString(L"/Exporters/XMLFormatted", L"ExportEntryID", L"entry id");
    options->SetString(L"/Exporters/XMLFormatted", L"ExportReferenceTargets", L"");
    const zsXMLFSettings s = zXMLFSettings(*options);
    EXPECT_EQ(s.sEntryIDAttribute, L"entry_id");
    EXPECT_EQ(s.sReferenceTargetAttribute, L"");
    // The options are shared by the whole process, so the value is emptied again for the tests
    // that run after this one.
    options->SetString(L"/Exporters/XMLFormatted", L"ExportEntryID", L"");
}

// An element name gets a number only if the style has a script and also differs from the base
// style. The number stands for one style and is counted separately for each element name.
TEST(XMLFWalk, StyleVariantsAreNumberedPerFile)
{
    zcStyleElement base;
    base.SetBold(0);
    base.SetItalics(0);
    auto variant = [&](bool bold, bool italic, const wchar_t* script) {
        zcStyleElement s;
        // Copies only the zcStyle part of the base. The rest of the new style element keeps its
        // defaults, and the lines below set the properties in which a variant may differ.
        static_cast<zcStyle&>(s) = base;
        s.SetBold(bold);
        s.SetItalics(italic);
        s.SetLuaModifier(script);
        return s;
    };
    const zcStyleElement first = variant(true, false, L"return x");
    const zcStyleElement second = variant(false, true, L"return x");
    const zcStyleElement third = variant(true, true, L"return x");
    const zcStyleElement same = variant(false, false, L"return y");
    const zcStyleElement plain = variant(true, false, L"");
    // The first three styles get 1, 2 and 3, and asking for the first again gives 1, not 4. "same"
    // has a script but the formatting of the base, and "plain" has other formatting but no script,
    // so both keep the bare name. "example" starts at 1 although "sense" has reached 3.
    CXMLF walk({});
    EXPECT_EQ(walk.NameStyleVariant(L"sense", &first, &base), L"sense__1");
    EXPECT_EQ(walk.NameStyleVariant(L"sense", &second, &base), L"sense__2");
    EXPECT_EQ(walk.NameStyleVariant(L"sense", &third, &base), L"sense__3");
    EXPECT_EQ(walk.NameStyleVariant(L"sense", &first, &base), L"sense__1");
    EXPECT_EQ(walk.NameStyleVariant(L"sense", &same, &base), L"sense");
    EXPECT_EQ(walk.NameStyleVariant(L"sense", &plain, &base), L"sense");
    EXPECT_EQ(walk.NameStyleVariant(L"example", &second, &base), L"example__1");
    // A second walk knows nothing of the first: the style that was number 2 there is number 1
    // here.
    CXMLF next({});
    EXPECT_EQ(next.NameStyleVariant(L"sense", &second, &base), L"sense__1");
}

TEST(XMLFExport, ASectionFileParsesWithOneElementPerEntryAndEntryIDs)
{
    ABDoc ab;
    // This headword has all the characters that would break the file if they were written raw:
    // angle brackets, an ampersand and double quotes.
    ab.Find(L"apple")->SetLemmaSign(L"a<p>ple & \"co\"");
    const fs::path dir = TempDir("xmlf");
    const fs::path file = dir / "A.xml";
    zsXMLFSettings settings;
    settings.sEntryIDAttribute = L"id";
    SExportOptions options;
    // Brings in ant, so that section A gives three Lemma elements and not two.
    options.bIncludeIncomplete = true;
    std::wstring error;
    ASSERT_TRUE(zExportSectionXMLF(&ab.doc, ab.a, file.wstring(), options, zXMLFFormattingNames(ab.doc.GetDTD()),
                                   settings, &error))
        << zToUTF8(error);
    const std::string xml = Read(file);
    // "valid" is printed only if xmllint succeeds, and the exact comparison also fails on a mere
    // warning, as that would stand before it.
    ASSERT_EQ(Shell("xmllint --noout '" + file.string() + "' 2>&1 && echo valid"), "valid\n") << xml;
    EXPECT_EQ(xml.rfind("<root>\n", 0), 0u) << xml;
    EXPECT_EQ(Shell("xmllint --xpath 'count(/root/Lemma)' '" + file.string() + "'"), "3\n");
    const std::string id = std::to_string(ab.Find(L"ant")->GetID());
    // The attribute is written with single quotes, which this text search depends on.
    EXPECT_NE(xml.find("<Lemma id='" + id + "'>"), std::string::npos) << xml;
    // The headword attribute as the element Lemma.LemmaSign, its text escaped.
    EXPECT_EQ(Shell("xmllint --xpath 'string(//Lemma[@id=\"" + std::to_string(ab.Find(L"a<p>ple & \"co\"")->GetID()) +
                  "\"]/Lemma.LemmaSign)' '" + file.string() + "'"),
              "a<p>ple & \"co\"\n");
    fs::remove_all(dir);
}

TEST(XMLFExport, ACrossReferencesElementCarriesItsTargetsID)
{
    ABDoc ab;
    zcEntry* apple = ab.Find(L"apple");
    zcEntry* bee = ab.Find(L"bee");
    auto* refs = static_cast<zcReferences*>(ab.doc.AllocateElementByID(ELEMID_REFERENCES));
    apple->AddChildLast(refs);
    // The target is in section B while only section A is exported, so "bee" can get into the file
    // only by way of this reference.
    refs->AddRefEntry(bee, 0);
    // The name is taken from the DTD, so the expected tag still fits if the default structure
    // names this element differently.
    const std::wstring refsName = ab.doc.GetDTD()->GetElementByID(ELEMID_REFERENCES)->GetName();
    const fs::path dir = TempDir("xmlf-refs");
    const fs::path file = dir / "A.xml";
    struct Case
    {
        const wchar_t* attribute;
        std::string expected;  // the opening tag of the references element
    };
    // With an attribute name the opening tag carries the target's ID. With an empty one the tag
    // has to be bare, so the second case would fail if an attribute without a name or value were
    // written.
    const Case cases[] = {
        {L"target", "<" + zToUTF8(refsName) + " target='" + std::to_string(bee->GetID()) + "'>"},
        {L"", "<" + zToUTF8(refsName) + ">"},
    };
    for (const Case& c : cases) {
        zsXMLFSettings settings;
        settings.sReferenceTargetAttribute = c.attribute;
        std::wstring error;
        // Both cases write to the same path, so the second one also relies on the export replacing
        // the earlier file.
        ASSERT_TRUE(zExportSectionXMLF(&ab.doc, ab.a, file.wstring(), SExportOptions(),
                                       zXMLFFormattingNames(ab.doc.GetDTD()), settings, &error))
            << zToUTF8(error);
        const std::string xml = Read(file);
        EXPECT_NE(xml.find(c.expected), std::string::npos) << xml;
        EXPECT_NE(xml.find("bee"), std::string::npos) << "the target's headword is written" << xml;
        ASSERT_EQ(Shell("xmllint --noout '" + file.string() + "' 2>&1 && echo valid"), "valid\n") << xml;
    }
    fs::remove_all(dir);
}

TEST(XMLFExport, AnUnwritableFileFailsWithItsPathAndAGivenTargetTakesAllSections)
{
    ABDoc ab;
    const fs::path dir = TempDir("xmlf-target");
    // A regular file stands where the path needs a folder. Unlike a folder with its permissions
    // removed, this also stops a test run as root.
    Write(dir / "blocker", "a file, not a folder");
    std::vector<std::wstring> errors;
    zsExportRequest bad{(dir / "blocker" / "out.xml").wstring(), nullptr, &errors};
    // A failure returns -1 and adds one message to the caller's list. The message has to name the
    // full path so that the user can tell which file it was.
    EXPECT_EQ(Export_XMLF(&ab.doc, SExportOptions(), &bad), -1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find((dir / "blocker" / "out.xml").wstring()), std::wstring::npos);
    // The given path is used for the first section only. The second goes to a file in the same
    // folder named after the section, here B.xml.
    zsExportRequest good{(dir / "first.xml").wstring(), nullptr, &errors};
    EXPECT_EQ(Export_XMLF(&ab.doc, SExportOptions(), &good), 1);
    EXPECT_NE(Read(dir / "first.xml").find("apple"), std::string::npos);
    EXPECT_NE(Read(dir / "B.xml").find("bee"), std::string::npos);
    fs::remove_all(dir);
}

// ---- raw XML --------------------------------------------------------------------------------

/// Records what the raw exports say and show.
struct Dialogs
{
    // The callbacks below are lambdas that capture nothing, so what they record has to be static.
    // Only one Dialogs object should therefore live at a time.
    static inline std::vector<std::wstring> messages;
    static inline std::vector<std::wstring> progressTitles;
    static inline int cancelAfter = -1;  ///< updates before a progress answers Cancel (-1: never)

    struct Progress : zcProgress
    {
        void Init(const std::wstring& title, const std::wstring&, int, int) override { progressTitles.push_back(title); }
        // With cancelAfter at 1 the first call lowers it to 0 and goes on, and the second answers
        // Cancel and lowers it to -1. From then on the answer is again to go on, so Cancel is
        // given once and later exports in the same test run through.
        bool Update(int, const std::wstring&) override { return cancelAfter < 0 || cancelAfter-- > 0; }
        // Answers yes at every call, so the number of updates that cancelAfter counts does not
        // depend on timing.
        bool ShouldUpdate() override { return true; }
    };

    // Clears what an earlier test recorded before the callbacks are set, because the static lists
    // outlive the object.
    Dialogs()
    {
        messages.clear();
        progressTitles.clear();
        cancelAfter = -1;
        zsXMLExportDialogs d;
        d.pInform = [](const std::wstring&, const std::wstring& text) { messages.push_back(text); };
        // Each call makes a new object that is not deleted here; it passes to the code that asked
        // for it.
        d.pNewProgress = []() -> zcProgress* { return new Progress; };
        zSetXMLExportDialogs(d);
    }
    // Puts empty dialogs back, so that no later test reports into these lists.
    ~Dialogs() { zSetXMLExportDialogs({}); }
};

// Paths are relative to the folder and sorted, as the iterator promises no order. Empty folders do
// not appear. A folder that does not exist makes the iterator throw, so an empty result means that
// the folder is there and holds no file.
std::vector<std::string> Files(const fs::path& dir)
{
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            out.push_back(fs::relative(e.path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(RawXMLExport, FolderExportWritesAFilePerEntryNamedByID)
{
    ABDoc ab;
    Dialogs dialogs;
    const fs::path dir = TempDir("raw");
    zsExportRequest request{dir.wstring(), nullptr, nullptr};
    SExportOptions options;
    EXPECT_EQ(zExport_RawXML(&ab.doc, options, &request), 1);
    std::vector<std::string> expected;
    for (zcEntry* e : ab.Complete())
        expected.push_back(std::to_string(e->GetID()) + ".xml");
    // Sorted as text like the result of Files, where "10.xml" comes before "9.xml"; the order of
    // the numbers would not match.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Files(dir), expected);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], L"Exported 4 entries.");
    EXPECT_EQ(dialogs.progressTitles, std::vector<std::wstring>{L"Raw XML export"}) << "no filter, no filter progress";
    for (const std::string& f : expected)
        EXPECT_EQ(Shell("xmllint --noout '" + (dir / f).string() + "' 2>&1 && echo ok"), "ok\n") << Read(dir / f);
    EXPECT_NE(Read(dir / expected[0]).find("LemmaSign"), std::string::npos);
    // The export information is empty again afterwards.
    EXPECT_EQ(zGetExportInfo()->GetProperty(L"type"), L"");
    // The export information is shared by the process, so a value left in it would still be seen
    // by whatever reads it after this export.
    EXPECT_EQ(zGetExportInfo()->GetProperty(L"AllowXMLTransforms"), L"");
    fs::remove_all(dir);
}

struct FirstOnly : zcFilter
{
    const zGUID& GetGUID() const override
    {
        // Static, because the function returns a reference that has to stay valid after the call.
        static zGUID g{};
        return g;
    }
    bool Pass(zcNode* node, std::vector<zsHighlight>*) override
    {
        // The cast is unchecked: the filter works only where it is given entries, which is what
        // the list builder passes to it.
        return static_cast<zcEntry*>(node)->GetLemmaSignL() == L"apple";
    }
    std::wstring GetFilterString() override { return L"apple"; }
    bool RequiresLoadedEntries() override { return false; }
};

TEST(RawXMLExport, TheFilterDecidesOnlyWithUseFiltersAndOnlyWhereASectionHasOne)
{
    ABDoc ab;
    Dialogs dialogs;
    FirstOnly filter;
    ab.doc.SetFilter(0, &filter);
    SExportOptions options;
    std::vector<zcEntry*> list;
    ASSERT_TRUE(zRawXMLEntryList(&ab.doc, options, list));
    EXPECT_EQ(list.size(), 4u) << "Use filters off";
    options.bUseFilter = true;
    ASSERT_TRUE(zRawXMLEntryList(&ab.doc, options, list));
    // Section B has no filter, so both its entries stay. They are taken by index and not by
    // headword, because the list follows the order of the section, whichever of bee and bear comes
    // first.
    EXPECT_EQ(list, (std::vector<zcEntry*>{ab.Find(L"apple"), ab.b->GetEntry(0), ab.b->GetEntry(1)}));
    // Now ant is no longer left out as incomplete, but the filter drops it, so the count stays at
    // three.
    options.bIncludeIncomplete = true;
    ASSERT_TRUE(zRawXMLEntryList(&ab.doc, options, list));
    EXPECT_EQ(list.size(), 3u);
    // One filter progress per list: only section A has a filter.
    EXPECT_EQ(dialogs.progressTitles.size(), 3u);
    for (const std::wstring& t : dialogs.progressTitles)
        EXPECT_EQ(t, L"Applying filter for Raw XML export");
    // The very first update answers Cancel. The function then returns false, which tells the
    // caller not to use the list.
    Dialogs::cancelAfter = 0;
    EXPECT_FALSE(zRawXMLEntryList(&ab.doc, options, list)) << "a cancel in the filter progress";
    // The filter is a local declared after the document and is destroyed before it, so the
    // document must let go of the pointer first.
    ab.doc.SetFilter(0, nullptr);
}

TEST(RawXMLExport, OneEntryShowsNoProgressAndAFolderThatCannotBeWrittenListsEveryFailure)
{
    ABDoc ab;
    Dialogs dialogs;
    const fs::path dir = TempDir("raw-one");
    CExportTargetDisk target;
    target.SetFolder(dir.string());
    EXPECT_EQ(zExport_RawXMLEntries(&ab.doc, {ab.Find(L"bee")}, &target, false), 1);
    EXPECT_TRUE(dialogs.progressTitles.empty());
    EXPECT_EQ(dialogs.messages, std::vector<std::wstring>{L"Exported 1 entry."});

    // A folder below a file can be neither made nor written (for every user, root included).
    Write(dir / "blocker", "x");
    CExportTargetDisk blocked;
    blocked.SetFolder((dir / "blocker" / "out").string());
    // Removes the message of the successful export above, so that the count below covers only the
    // failing one.
    dialogs.messages.clear();
    // The result is 1 although no entry could be written: failures of single entries are told in
    // the report and do not make the export itself fail.
    EXPECT_EQ(zExport_RawXMLEntries(&ab.doc, {ab.Find(L"bee"), ab.Find(L"bear")}, &blocked, false), 1);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const std::wstring& report = dialogs.messages[0];
    EXPECT_EQ(report.rfind(L"There were 2 errors during the export\n", 0), 0u) << zToUTF8(report);
    EXPECT_NE(report.find(L"Failed to create file [" + (dir / "blocker" / "out").wstring()), std::wstring::npos);
    EXPECT_NE(report.find(L"Settings:\nFolder:"), std::wstring::npos);
    // The expected ending is 28 characters long, the line break included, so the summary has to be
    // the very last thing in the report.
    EXPECT_EQ(report.substr(report.size() - 28), L"\n2 Entries failed to export.") << zToUTF8(report);
    fs::remove_all(dir);
}

TEST(RawXMLExport, OutputNames)
{
    struct Case
    {
        std::wstring name;
        bool ok;
        std::wstring normalised;
    };
    // Dots are resolved before the decision: "./sub//x.xml" becomes "sub/x.xml", while
    // "sub/../../x.xml" goes one level down and two up and so ends outside. Drive letters and
    // backslashes are refused although they are ordinary characters in a POSIX file name. The name
    // with a null character is built with its length, 7, since a plain literal would end after the
    // "a". "sub/" names no file.
    const Case cases[] = {
        {L"x.xml", true, L"x.xml"},
        {L"sub/x.xml", true, L"sub/x.xml"},
        {L"./sub//x.xml", true, L"sub/x.xml"},
        {L"../x.xml", false, L""},
        {L"sub/../../x.xml", false, L""},
        {L"/etc/x.xml", false, L""},
        {L"C:/x.xml", false, L""},
        {L"a\\..\\x.xml", false, L""},
        {std::wstring(L"a\0b.xml", 7), false, L""},
        {L"", false, L""},
        {L"sub/", false, L""},
    };
    for (const Case& c : cases) {
        std::wstring normalised, reason;
        EXPECT_EQ(zCheckOutputName(c.name, normalised, reason), c.ok) << zToUTF8(c.name);
        // For a refused name the value is compared with itself, so nothing is required of what the
        // function leaves there.
        EXPECT_EQ(normalised, c.ok ? c.normalised : normalised) << zToUTF8(c.name);
        // A reason is given exactly when the name is refused; the caller can put it into its error
        // message.
        EXPECT_EQ(reason.empty(), c.ok) << zToUTF8(c.name);
    }
}

// The answer Trust gives for any document. It starts as false and TearDown sets it back, so a test
// has to ask for trust itself.
bool g_bTrusted = false;
bool Trust(zcDocument*)
{
    return g_bTrusted;
}

class NamingScript : public testing::Test
{
protected:
    void SetUp() override
    {
        zLuaInit();
        zSetDocumentTrustCallback(&Trust);
        // The folder carries the name of the running test, so the tests of this fixture do not
        // share files.
        m_Dir = TempDir(testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override
    {
        zSetDocumentTrustCallback(nullptr);
        g_bTrusted = false;
        fs::remove_all(m_Dir);
        // One test uses a name that points to this file next to the folder. If the export did
        // write it, it would lie outside m_Dir and survive the line above.
        fs::remove_all(m_Dir.parent_path() / "outside.xml");
    }
    // Stores the script in the document's own properties, which is why trust in the document
    // decides whether it runs. It then exports bee before bear; the tests on numbering and on
    // repeated names depend on this order.
    int Export(ABDoc& ab, const std::wstring& script, zsRawXMLReport& report)
    {
        ab.doc.GetProperties()->SetString(L"/Exporters/RawXML", L"OutputFolderStructureLua", script);
        CExportTargetDisk target;
        target.SetFolder(m_Dir.string());
        return zExport_RawXMLEntries(&ab.doc, {ab.Find(L"bee"), ab.Find(L"bear")}, &target, true, &report);
    }
    fs::path m_Dir;
};

TEST_F(NamingScript, ATrustedDocumentNamesItsFilesInsideTheFolder)
{
    ABDoc ab;
    g_bTrusted = true;
    zsRawXMLReport report;
    EXPECT_EQ(Export(ab,
                     L"count = count or 0\n"
                     L"function GetFileOutputName(s) count = count + 1; return 'sub/e' .. count .. '.xml' end",
                     report),
              1);
    EXPECT_EQ(Files(m_Dir), (std::vector<std::string>{"sub/e1.xml", "sub/e2.xml"}));
    EXPECT_EQ(report.nExported, 2);
    EXPECT_EQ(report.sNote, L"");
}

TEST_F(NamingScript, AnUntrustedDocumentsScriptDoesNotRunAndTheReportSaysWhy)
{
    ABDoc ab;
    zsRawXMLReport report;
    EXPECT_EQ(Export(ab, L"function GetFileOutputName(s) return 'x.xml' end", report), 1);
    // The export still succeeds and falls back to names made from the IDs. Had the script run,
    // both entries would have asked for x.xml.
    std::vector<std::string> byID{std::to_string(ab.Find(L"bear")->GetID()) + ".xml",
                                  std::to_string(ab.Find(L"bee")->GetID()) + ".xml"};
    std::sort(byID.begin(), byID.end());
    EXPECT_EQ(Files(m_Dir), byID);
    EXPECT_NE(zRawXMLReportText(report).find(L"not trusted"), std::wstring::npos);
}

TEST_F(NamingScript, ANameLeavingTheFolderOrRepeatedFailsThatEntry)
{
    ABDoc ab;
    g_bTrusted = true;
    zsRawXMLReport report;
    EXPECT_EQ(Export(ab, L"function GetFileOutputName(s) return '../outside.xml' end", report), 1);
    EXPECT_FALSE(fs::exists(m_Dir.parent_path() / "outside.xml"));
    EXPECT_TRUE(Files(m_Dir).empty());
    EXPECT_EQ(report.nExported, 0);
    // The same report object is used for the three exports in this test. It shows 2 failures, 2
    // again and then 1, so each export starts its counts afresh.
    EXPECT_EQ(report.nFailed, 2);
    ASSERT_EQ(report.asErrors.size(), 2u);
    EXPECT_NE(report.asErrors[0].find(L"leaves the target folder"), std::wstring::npos);

    // A link inside the folder that points out of it is not written through.
    fs::create_directories(m_Dir / "elsewhere-target");
    const fs::path outside = TempDir("outside-link");
    // The name "link/x.xml" has no dots and looks harmless as text, so only a look at the real
    // folder on disk can show that it ends elsewhere.
    fs::create_directory_symlink(outside, m_Dir / "link");
    EXPECT_EQ(Export(ab, L"function GetFileOutputName(s) return 'link/x.xml' end", report), 1);
    EXPECT_FALSE(fs::exists(outside / "x.xml"));
    EXPECT_EQ(report.nFailed, 2);
    fs::remove_all(outside);
    fs::remove(m_Dir / "link");

    EXPECT_EQ(Export(ab, L"function GetFileOutputName(s) return 'same.xml' end", report), 1);
    // The name is free for bee and taken for bear: one exported, one failed. The repeated name
    // does not stop the export as a whole.
    EXPECT_EQ(report.nExported, 1);
    EXPECT_EQ(report.nFailed, 1);
    ASSERT_FALSE(report.asErrors.empty());
    EXPECT_NE(report.asErrors.back().find(L"duplicate output name \"same.xml\""), std::wstring::npos);
    // The first entry's file stays, not overwritten by the second.
    EXPECT_NE(Read(m_Dir / "same.xml").find("bee"), std::string::npos);
    EXPECT_EQ(Read(m_Dir / "same.xml").find("bear"), std::string::npos);
}

TEST(RawXMLOneFile, AllEntriesUnderTheRootElementsAndACancelKeepsTheEarlierFile)
{
    ABDoc ab;
    Dialogs dialogs;
    const fs::path dir = TempDir("onefile");
    const fs::path file = dir / "all.xml";
    ASSERT_EQ(zExport_RawXMLEntriesAsOneFile(file.wstring(), &ab.doc, ab.Complete()), 1);
    const std::string xml = Read(file);
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Database>\n<Section>\n", 0), 0u) << xml;
    // The two closing tags with their line breaks make 11 + 12 = 23 characters, so nothing may
    // follow them.
    EXPECT_EQ(xml.substr(xml.size() - 23), "</Section>\n</Database>\n");
    EXPECT_EQ(Shell("xmllint --noout '" + file.string() + "' 2>&1 && echo ok"), "ok\n");
    EXPECT_EQ(Shell("xmllint --xpath 'count(/Database/Section/Lemma)' '" + file.string() + "'"), "4\n");

    // Cancelled on the second entry: the file is the earlier one, whole; nothing left beside it.
    Dialogs::cancelAfter = 1;
    // The three results are kept apart: 1 for a written file, 0 for a cancel by the user and -1
    // for a failure.
    EXPECT_EQ(zExport_RawXMLEntriesAsOneFile(file.wstring(), &ab.doc, ab.Complete()), 0);
    EXPECT_EQ(Read(file), xml);
    EXPECT_EQ(Files(dir), std::vector<std::string>{"all.xml"});
    // No path, or a file that cannot be made: failed.
    EXPECT_EQ(zExport_RawXMLEntriesAsOneFile(L"", &ab.doc, ab.Complete()), -1);
    Write(dir / "blocker", "x");
    EXPECT_EQ(zExport_RawXMLEntriesAsOneFile((dir / "blocker" / "x.xml").wstring(), &ab.doc, ab.Complete()), -1);
    fs::remove_all(dir);
}

// ---- entry XML view ------------------------------------------------------------------------

std::string Wrap(const std::string& tag)
{
    // The stylesheet puts the whole input inside one element named by the tag, so the output of
    // each pass can be recognised in the view by that name.
    return "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
           "<xsl:output method='xml' indent='yes'/>"
           "<xsl:template match='/'><" + tag + "><xsl:copy-of select='*'/></" + tag + "></xsl:template>"
           "</xsl:stylesheet>";
}

TEST(EntryXMLView, PassOutputsComeFirstTheLastOnTopThenTheRawXMLAndNoFileRemains)
{
    ABDoc ab;
    zcEntry* bee = ab.Find(L"bee");
    bee->SetLemmaSign(L"bee & co");
    const fs::path scripts = TempDir("view-scripts");
    zGetOptions()->SetString(L"/Custom/XSLT", L"ScriptFolder", scripts.wstring());
    const fs::path folder = fs::path(zGetPrivateTempFolder()) / "zedraExport";

    // No pass: only the escaped raw XML.
    std::string plain;
    zGenerateEntryXMLViewTree(&ab.doc, bee, plain);
    EXPECT_EQ(plain.find("XSLT("), std::string::npos) << plain;
    // The ampersand is escaped twice, first for the XML (&amp;) and then for showing that XML in
    // HTML (&amp;amp;). Spaces become &nbsp; so that the view keeps them.
    EXPECT_NE(plain.find("bee&nbsp;&amp;amp;&nbsp;co"), std::string::npos) << plain;
    EXPECT_NE(plain.find("&lt;Lemma"), std::string::npos);

    Write(scripts / "Pass001" / "one.xsl", Wrap("passone"));
    Write(scripts / "Pass002" / "two.xsl", Wrap("passtwo"));
    std::string html = "<p>before</p>";
    zGenerateEntryXMLViewTree(&ab.doc, bee, html);
    // The earlier result without passes serves as the search text: the raw part has to be the same
    // whether or not passes come before it.
    const size_t two = html.find("<b>XSLT(2):</b>"), one = html.find("<b>XSLT(1):</b>"), raw = html.find(plain);
    ASSERT_NE(two, std::string::npos) << html;
    ASSERT_NE(one, std::string::npos);
    ASSERT_NE(raw, std::string::npos);
    EXPECT_LT(two, one);
    EXPECT_LT(one, raw);
    EXPECT_NE(html.find("&lt;passtwo&gt;", two), std::string::npos);
    // The folder itself has to be still there, as Files would throw otherwise; only the files in
    // it have to be gone.
    EXPECT_EQ(Files(folder), std::vector<std::string>{}) << "the view's files are gone";

    // A pass that tries to write a file: nothing written, and the view says so.
    const fs::path evil = scripts / "evil.txt";
    // Replaces the first pass with one that uses the EXSLT document element, by which a stylesheet
    // can write a file of its own while it runs.
    Write(scripts / "Pass001" / "one.xsl",
          "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
          "xmlns:exsl='http://exslt.org/common' extension-element-prefixes='exsl'><xsl:template match='/'>"
          "<exsl:document href='" + evil.string() + "' method='text'>x</exsl:document><r/></xsl:template></xsl:stylesheet>");
    std::string refused;
    zGenerateEntryXMLViewTree(&ab.doc, bee, refused);
    EXPECT_FALSE(fs::exists(evil));
    EXPECT_NE(refused.find("refused&nbsp;writing"), std::string::npos) << refused;
    // The refused pass gets no output heading, so its message cannot be mistaken for a result.
    EXPECT_EQ(refused.find("XSLT(1)"), std::string::npos);
    EXPECT_EQ(Files(folder), std::vector<std::string>{});
    // Set back before the folder is deleted, so the shared options do not point later tests to a
    // script folder that is gone.
    zGetOptions()->SetString(L"/Custom/XSLT", L"ScriptFolder", L"");
    fs::remove_all(scripts);
}

}  // namespace
