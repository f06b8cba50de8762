// The HTML generator and exporter: escaping of document texts, links and CSS, the output
// forms and the template.
#include "export_fixture.h"
#include "quendle/export/entrylinks.h"
#include "quendle/export/exportformatted.h"
#include "quendle/export/htmlexport.h"
#include "quendle/export/htmlgenerator.h"
#include "quendle/model/filter.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/stream.h"
#include "sample_additions.h"

namespace {

// Exports entries of the sample dictionary as HTML and searches the resulting text for what must
// and must not be in it. Single articles go through Write, the stylesheet comes from GenerateCSS,
// whole files are written by zExportHTMLFile into the fixture's directory and read back, and media
// tags are taken straight from a generator. Tests change the fixture's document before they export
// it, by adding entries, editing styles or setting a filter. The parameterised test also hands the
// exporter a recording progress object and compares its record with the number of filtered
// entries.
struct HTMLTest : ExportSampleTest
{
    std::string Write(zcEntry* entry, bool internalLinks = false, bool editMode = false)
    {
        zcMemoryOutStream out;
        zcHTMLGenerator gen;
        gen.SetDoc(doc.get());
        gen.SetStyles(doc->GetCurrentStyles());
        // Leaves the page head out of the output. The head mentions zClickable in its own rule, so
        // with it the searches in EditModeCarriesPageIDs would find the word in every page.
        gen.SetFullPage(false);
        gen.SetInternalLinks(internalLinks);
        gen.SetEditMode(editMode);
        zcExportFormatted walk;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a method that returns a string.
        EXPECT_TRUE(walk.Init(out, SExportOptions{}, &gen));
        walk.SetLanguage(entry->GetLanguage());
        walk.WriteArticle(entry);
        walk.Done();
        return out.GetString();
    }
};

TEST_F(HTMLTest, DocumentTextsAndLinksComeOutInert)
{
    zTestAddSampleAdditions(doc.get());
    zcEntry* hostile = FindEntry(zTestHostileHeadword());
    ASSERT_TRUE(hostile);
    // Both link modes are tried because with internal links on, zedra: addresses are a legitimate
    // output, so a forged one has to be told from a real one.
    for (bool internal : {false, true}) {
        std::string html = Write(hostile, internal);
        EXPECT_EQ(html.find("<script"), std::string::npos);
        EXPECT_EQ(html.find("<b onclick"), std::string::npos);
        EXPECT_NE(html.find("&lt;script&gt;alert(&quot;x&quot;)"), std::string::npos);
        EXPECT_EQ(html.find("href=\"zedra:"), std::string::npos) << "internal links " << internal;
        // The searches are case-sensitive, so the value with mixed case and a tab inside the
        // scheme name needs its own pattern.
        for (const char* bad : {"href=\"javascript", "href=\"JaVa", "href=\"data:", "href=\"file:"})
            EXPECT_EQ(html.find(bad), std::string::npos) << bad;
        EXPECT_NE(html.find("<a href=\"https://example.org/?a=1&amp;b=&quot;2&quot;\">"), std::string::npos);
        EXPECT_NE(html.find("<a href=\"notes/page.html\">"), std::string::npos);
    }
    // Cross-references become command links only when asked, and only from node IDs.
    zcEntry* apple = FindEntry(L"apple");
    zcEntry* bread = FindEntry(L"bread");
    std::string target = zEntryLinkURL(bread->GetID());
    EXPECT_NE(Write(apple, true).find("href=\"" + target + "\""), std::string::npos);
    EXPECT_EQ(Write(apple, false).find("zedra://"), std::string::npos);
    // Without internal links a cross-reference is an anchor in the same page: a target with ID 12
    // gives href="#e12".
    EXPECT_NE(Write(apple, false).find("href=\"#e" + std::to_string(bread->GetID()) + "\""), std::string::npos);
}

TEST_F(HTMLTest, CSSTakesOnlyValidColoursAndEscapedFonts)
{
    zcStyles* styles = doc->GetCurrentStyles();
    // The index of the style is also the number in its class names, hence zs3 and zs3-p below.
    zcStyle* s = styles->GetStyle(3);
    s->sColourF = L"red;}</style><script>";  // bypasses the setter's check
    s->sColourB = L"00FF00";
    s->sFont = L"Evil\"; } </style><script>x</script>";
    s->sHTMLStyle = L"background:url(javascript:alert(1)); color: blue } </style>";
    s->bParagraph = true;
    s->BorderT.style = BORDER_DOTTED;
    s->BorderT.width = 1.5f;
    s->BorderT.colour = L"bad\"colour";
    std::string css = zcHTMLGenerator::GenerateCSS(styles);
    // These are searched in the whole stylesheet, not just in the rules of style 3, so a built-in
    // rule that used a child selector or url( would fail here too.
    for (const char* bad : {"<", ">", "url(", "red;", "bad", "javascript:alert(1)"})
        EXPECT_EQ(css.find(bad), std::string::npos) << bad;
    EXPECT_NE(css.find(".zs3{"), std::string::npos);
    EXPECT_NE(css.find("background-color:#00FF00;"), std::string::npos);
    // Each special character becomes a backslash, its hex code and a space that ends the escape. A
    // space of the font name itself then follows as a second one, which is why \3b and \7d have
    // two spaces after them and \22 has one.
    EXPECT_NE(css.find("font-family:\"Evil\\22 \\3b  \\7d  \\3c \\2f style\\3e"), std::string::npos) << css;
    // The invalid colour is left out while the width and the line style stay. The border of a
    // paragraph style is looked for in the separate -p class.
    EXPECT_NE(css.find(".zs3-p{border-top:1.5pt dotted;}"), std::string::npos) << css;
    // Brace balance: nothing ends a rule early.
    EXPECT_EQ(std::count(css.begin(), css.end(), '{'), std::count(css.begin(), css.end(), '}'));
}

TEST_F(HTMLTest, EditModeCarriesPageIDs)
{
    zcEntry* apple = FindEntry(L"apple");
    std::string html = Write(apple, false, true);
    // For the entry's own element both numbers are the entry's ID: 12 gives e12-12, and the
    // closing marker adds "end" to it.
    std::string id = "e" + std::to_string(apple->GetID()) + "-" + std::to_string(apple->GetID());
    EXPECT_NE(html.find("<span id=\"" + id + "\" class=\"editinpreviewelemmarker\">"), std::string::npos);
    EXPECT_NE(html.find("<span id=\"" + id + "end\" class=\"editinpreviewelemmarkerend\"></span>"), std::string::npos);
    // The page head makes zClickable bold: the edit markers must not carry it, or an edit page
    // would not look like the normal page.
    EXPECT_EQ(html.find("zClickable"), std::string::npos);
    EXPECT_EQ(Write(apple).find("zClickable"), std::string::npos);
}

TEST_F(HTMLTest, TemplateWrapsTheContentAndNeedsItsMarker)
{
    std::wstring tpl = Path("tpl.html");
    { std::ofstream(std::filesystem::path(tpl)) << "<!DOCTYPE html><html><head><title>T</title></head><body><nav>menu</nav>"; }
    zsHTMLExportOptions html;
    html.sTemplateFile = tpl;
    std::vector<std::wstring> errors;
    std::wstring out = Path("out.html");
    // The template has no content marker yet, so the export must fail with one message and, as
    // checked below, without leaving an output file.
    EXPECT_FALSE(zExportHTMLFile(doc.get(), out, SExportOptions{}, html, nullptr, &errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(out));

    { std::ofstream(std::filesystem::path(tpl)) << "<!DOCTYPE html><html><head><title>T</title></head><body><nav>menu</nav><!--ZEDRA_CONTENT--><footer>end</footer></body></html>"; }
    ASSERT_TRUE(zExportHTMLFile(doc.get(), out, SExportOptions{}, html));
    std::string text = zTestReadFile(out);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the file begins with the template's text before the marker.
    EXPECT_EQ(text.rfind("<!DOCTYPE html><html><head><title>T</title></head><body><nav>menu</nav>", 0), 0u);
    EXPECT_NE(text.find("id=\"e"), std::string::npos);
    const std::string tail = "<footer>end</footer></body></html>";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(HTMLTest, FilePerEntryLinksCrossReferencesToTheTargetsFile)
{
    zsHTMLExportOptions html;
    html.eOutputAs = zHTML_FILE_PER_ENTRY;
    html.bGenerateIndex = false;
    // With no index, this path only decides the name of the folder: d.html gives d_files.
    std::wstring out = Path("d.html");
    ASSERT_TRUE(zExportHTMLFile(doc.get(), out, SExportOptions{}, html));
    EXPECT_FALSE(std::filesystem::exists(out));  // no index asked for
    std::string apple = zTestReadFile(dir / "d_files" / "apple.html");
    zcEntry* bread = FindEntry(L"bread");
    // Both pages lie in the same folder, so the link is the bare file name followed by the entry's
    // anchor.
    EXPECT_NE(apple.find("href=\"bread.html#e" + std::to_string(bread->GetID()) + "\""), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir / "d_files" / "bank_1.html"));
    EXPECT_TRUE(std::filesystem::exists(dir / "d_files" / "bank_2.html"));
}

// Passes the entries whose headword starts with "a".
struct zcInitialAFilter : zcFilter
{
    const zGUID& GetGUID() const override
    {
        static zGUID g{};
        return g;
    }
    // Casts without checking, so it must be given entries only. The comparison is case-sensitive
    // and looks at the first character alone: "apple" passes, "Abend" and an empty headword do
    // not.
    bool Pass(zcNode* node, std::vector<zsHighlight>*) override
    {
        return static_cast<zcEntry*>(node)->GetLemmaSignL().rfind(L'a', 0) == 0;
    }
    std::wstring GetFilterString() override { return L"initial a"; }
    bool RequiresLoadedEntries() override { return false; }
};

// What a progress display is told, checked as the program's dialog needs it: prepared once for
// the whole export and never driven past its maximum (a display at its maximum waits for the
// user to close it, so a file per entry restarting at 0 of 1 stalled the export).
struct zcRecordingProgress : zcProgress
{
    int nInits = 0, nMax = 0, nLast = 0, nUpdates = 0;
    bool bBackwards = false, bPastMax = false;
    void Init(const std::wstring&, const std::wstring&, int max, int) override
    {
        // Counted rather than flagged: since nLast is reset here, an export that starts over for
        // each file shows up as nInits above 1 and not as a step backwards.
        ++nInits;
        nMax = max;
        nLast = 0;
    }
    bool Update(int pos, const std::wstring&) override
    {
        ++nUpdates;
        // The flags stay set once raised, so one bad step among thousands is still seen at the
        // end. Repeating a position does not count as going back.
        bBackwards |= pos < nLast;
        bPastMax |= pos > nMax;
        nLast = pos;
        return true;
    }
    bool ShouldUpdate() override { return true; }
};

struct zsSplitCase
{
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // and underscores.
    const char* name;
    int nAdded;  ///< generated entries beside the sample's, every third starting with "a"
    zeHTMLOutputAs eForm;
};

class HTMLSplitFiltered : public ExportSampleTest, public ::testing::WithParamInterface<zsSplitCase>
{
};

TEST_P(HTMLSplitFiltered, FilteredEntriesGoOutInOneProgressRun)
{
    zcLanguage* first = Dict()->GetLanguage(0);
    // Gives a100000, m100001, m100002, a100003 and so on, all different. Of 5000 entries 1667
    // start with "a".
    for (int i = 0; i < GetParam().nAdded; ++i)
        zTestAddEntry(doc.get(), first, (i % 3 == 0 ? L"a" : L"m") + std::to_wstring(100000 + i), L"generated");
    zcInitialAFilter filter;
    for (int s = 0; s < Dict()->GetNumLanguages(); ++s)
        doc->SetFilter((unsigned)s, &filter);
    SExportOptions options;
    options.bUseFilter = true;
    size_t passing = 0, sectionsPassing = 0;
    for (const auto& section : zGetIncludedEntries(doc.get(), options)) {
        for (zcEntry* e : section) {
            ASSERT_EQ(e->GetLemmaSignL().rfind(L'a', 0), 0u);
            ++passing;
        }
        sectionsPassing += section.empty() ? 0 : 1;
    }
    // Keeps the test from succeeding on an empty selection. With 5000 added, the limit is 1666 and
    // the generated entries alone give 1667; with none added, the sample must supply at least one.
    ASSERT_GT(passing, (size_t)GetParam().nAdded / 3);

    zsHTMLExportOptions html;
    html.eOutputAs = GetParam().eForm;
    const std::wstring out = Path("f.html");
    zcRecordingProgress progress;
    std::vector<std::wstring> errors;
    ASSERT_TRUE(zExportHTMLFile(doc.get(), out, options, html, &progress, &errors))
        << (errors.empty() ? "" : zToUTF8(errors[0]));
    // The filter is a local variable, so the document is told to drop it before the test ends.
    for (int s = 0; s < Dict()->GetNumLanguages(); ++s)
        doc->SetFilter((unsigned)s, nullptr);

    EXPECT_EQ(progress.nInits, 1);
    EXPECT_EQ(progress.nMax, (int)passing);
    EXPECT_EQ(progress.nLast, (int)passing) << "the last position is the whole count";
    EXPECT_FALSE(progress.bBackwards);
    EXPECT_FALSE(progress.bPastMax);
    // The files written are the filtered entries' (one each) or their letters'.
    size_t files = 0;
    // Entry files go to a folder of their own, while letter files lie beside the index, which the
    // loop below therefore leaves out of its count.
    const std::filesystem::path folder = GetParam().eForm == zHTML_FILE_PER_ENTRY ? dir / "f_files" : dir;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        files += item.path().extension() == ".html" && item.path() != std::filesystem::path(out) ? 1 : 0;
    if (GetParam().eForm == zHTML_FILE_PER_ENTRY)
        EXPECT_EQ(files, passing);
    else
        EXPECT_EQ(files, sectionsPassing);  // per section the letter "a" alone
}

const zsSplitCase kSplitCases[] = {
    {"SampleFilePerEntry", 0, zHTML_FILE_PER_ENTRY},
    {"SampleFilePerLetter", 0, zHTML_FILE_PER_LETTER},
    {"FiveThousandFilePerEntry", 5000, zHTML_FILE_PER_ENTRY},
};

// The lambda names each case after its row, as in
// Forms/HTMLSplitFiltered.FilteredEntriesGoOutInOneProgressRun/SampleFilePerEntry, instead of by a
// bare index.
INSTANTIATE_TEST_SUITE_P(Forms, HTMLSplitFiltered, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Media named by an address load only when the page may reach the network; otherwise the page
// shows the address in a placeholder and names nothing for the engine to fetch.
TEST(HTMLMedia, RemoteMediaBecomePlaceholdersWhenNotAllowed)
{
    const wchar_t* names[] = {L"https://example.org/p.png", L"http://example.org/s.mp3", L"https://example.org/v.mp4"};
    for (bool remote : {true, false}) {
        zcMemoryOutStream out;
        zcHTMLGenerator gen;
        gen.SetStream(&out);
        gen.SetRemoteMedia(remote);
        gen.SetBasePath(L"/data/dict");
        gen.WriteImageFile(names[0]);
        gen.WriteSoundFile(names[1], L"");
        gen.WriteVideoFile(names[2]);
        gen.WriteImageFile(L"local.png");
        const std::string html = out.GetString();
        for (const char* address : {"https://example.org/p.png", "http://example.org/s.mp3", "https://example.org/v.mp4"}) {
            // Only an address inside src or href counts as named; a placeholder may show the same
            // address as plain text.
            const bool named = html.find(std::string("src=\"") + address) != std::string::npos ||
                               html.find(std::string("href=\"") + address) != std::string::npos;
            // Comparing with the flag checks both directions: the address must be loadable when
            // remote media are allowed and must not be when they are not.
            EXPECT_EQ(named, remote) << address;
            EXPECT_NE(html.find(address), std::string::npos) << address << " is shown";
        }
        EXPECT_EQ(html.find("zRemoteMedia") != std::string::npos, !remote);
        EXPECT_NE(html.find("src=\"/data/dict/local.png\""), std::string::npos) << "local files load either way";
    }
}

}  // namespace
