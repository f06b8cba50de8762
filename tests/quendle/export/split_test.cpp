// The exports that write several files (RTF split by initial, HTML per letter and per entry), read
// back: every entry lands in exactly one file, and every link between the files resolves.
#include <algorithm>
#include <set>

#include "export_fixture.h"
#include "quendle/export/exportformatted.h"
#include "quendle/export/htmlexport.h"
#include "quendle/export/rtfexport.h"
#include "quendle/export/rtfgenerator.h"

namespace {

namespace fs = std::filesystem;

struct zsSplitEntry
{
    int id;
    const wchar_t* lemma;
    int refTo;  ///< the entry a cross-reference points at, 0 for none
};

// The first section of the sample holds only these: an initial that returns after another in
// German order (A, Ä, A), a headword with "#" inside and one starting with "#", each target of a
// cross-reference.
const zsSplitEntry kEntries[] = {
    {90010, L"Abend", 90060}, {90020, L"Affe", 90070}, {90030, L"Anfang", 0}, {90040, L"\u00C4rger", 90010},
    {90050, L"Arzt", 90040},  {90060, L"C#", 90070},   {90070, L"#hash", 90060},
};

struct SplitExport : ExportSampleTest
{
    void SetUp() override
    {
        ExportSampleTest::SetUp();
        // Rebuild the document from the sample with the first section's entries replaced.
        std::string xml = zTestReadFile(zTestSrc("data/samples/sample.xml"));
        const size_t sectionStart = xml.find("<Section ");
        const size_t bodyStart = xml.find(">\n", sectionStart) + 2;
        const size_t bodyEnd = xml.find("</Section>", bodyStart);
        ASSERT_NE(bodyEnd, std::string::npos);
        std::string body;
        for (const zsSplitEntry& e : kEntries) {
            const std::string id = std::to_string(e.id);
            body += "<Lemma id=\"" + id + "\" LemmaSign=\"" + zToUTF8(zEscapeXMLCharacters(e.lemma)) +
                    "\" HomNum=\"0\" Incomplete=\"0\"><Sense id=\"" + std::to_string(e.id + 1) +
                    "\" POS=\"2\"><TE id=\"" + std::to_string(e.id + 2) + "\">word</TE></Sense>";
            if (e.refTo)
                body += "<References id=\"" + std::to_string(e.id + 3) + "\"><reflemma lemmaid=\"" +
                        std::to_string(e.refTo) + "\" type=\"2\"/></References>";
            body += "</Lemma>\n";
        }
        xml = xml.substr(0, bodyStart) + body + xml.substr(bodyEnd);
        const fs::path file = dir / "split.xml";
        std::ofstream(file, std::ios::binary) << xml;

        doc.reset(new zcDocument);
        doc->CreateDoc(L"Zedra");
        std::vector<std::wstring> errors;
        zsNativeXMLReadRequest r;
        r.pDoc = doc.get();
        r.pErrors = &errors;
        ASSERT_EQ(zReadNativeXMLFile(r, file.wstring()), 0);
        fs::remove(file);
        // The order of a German collation (these tests load no collation plug-in).
        zcLanguage* section = Dict()->GetLanguage(0);
        ASSERT_EQ((size_t)section->GetNumEntries(), std::size(kEntries));
        for (int i = 0; i < (int)std::size(kEntries); ++i)
            for (int from = i; from < section->GetNumEntries(); ++from)
                if (section->GetEntry(from)->GetID() == (moID)kEntries[i].id)
                    ASSERT_TRUE(from == i || section->MoveChild(from, i));
    }

    /// Every exported entry's ID, section by section.
    std::vector<unsigned> ExportedIDs() const
    {
        std::vector<unsigned> ids;
        for (const auto& section : zGetIncludedEntries(doc.get(), SExportOptions{}))
            for (zcEntry* e : section)
                ids.push_back((unsigned)e->GetID());
        return ids;
    }

    /// The initials of the first section in export order.
    std::wstring Initials() const
    {
        std::wstring initials;
        const auto included = zGetIncludedEntries(doc.get(), SExportOptions{});
        for (zcEntry* e : included[0])
            initials += e->GetLemmaSignL()[0];
        return initials;
    }

    std::vector<fs::path> Files(const char* ext) const
    {
        std::vector<fs::path> files;
        for (const auto& f : fs::recursive_directory_iterator(dir))
            if (f.is_regular_file() && f.path().extension() == ext)
                files.push_back(f.path());
        return files;
    }
};

TEST_F(SplitExport, TheFirstSectionReturnsToAnInitial)
{
    // The other checks need an initial that comes back after another one.
    const std::wstring initials = Initials();
    const size_t umlaut = initials.find(L'\u00C4');
    ASSERT_NE(umlaut, std::wstring::npos);
    EXPECT_NE(initials.find(L'A', umlaut), std::wstring::npos) << zToUTF8(initials);
}

TEST_F(SplitExport, RTFByInitialWritesEveryEntryToOneFile)
{
    zsRTFOptions rtf;
    rtf.bSplitAlphabet = true;
    const std::wstring path = (dir / "d.rtf").wstring();
    std::vector<std::wstring> written;
    ASSERT_TRUE(zExportRTFFile(doc.get(), path, SExportOptions{}, rtf, nullptr, nullptr, &written));
    // The files announced before the export are the files written, each once.
    EXPECT_EQ(zRTFExportFiles(doc.get(), path, SExportOptions{}, rtf), written);
    EXPECT_EQ(std::set<std::wstring>(written.begin(), written.end()).size(), written.size());
    const std::vector<fs::path> files = Files(".rtf");
    EXPECT_EQ(files.size(), written.size());

    // Each entry starts with its bookmark; each cross-reference names the bookmark and, when the
    // target is in another file, that file.
    std::map<unsigned, std::string> bookmarks;
    const std::regex bookmark("\\\\bkmkstart e(\\d+)\\}");
    const std::regex link("HYPERLINK (?:\"([^\"]*)\" )?\\\\\\\\l \"e(\\d+)\"");
    int links = 0;
    for (const fs::path& f : files) {
        const std::string text = zTestReadFile(f);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), bookmark); it != std::sregex_iterator(); ++it)
            bookmarks[(unsigned)std::stoul((*it)[1].str())] += " " + f.filename().string();
        for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it) {
            ++links;
            const fs::path target = (*it)[1].str().empty() ? f : dir / zToUTF8(zURLUnescape((*it)[1].str()));
            EXPECT_NE(zTestReadFile(target).find("\\bkmkstart e" + (*it)[2].str() + "}"), std::string::npos)
                << (*it)[0].str() << " in " << f;
        }
    }
    EXPECT_GT(links, 0);
    for (unsigned id : ExportedIDs())
        EXPECT_EQ(std::count(bookmarks[id].begin(), bookmarks[id].end(), ' '), 1) << id << ":" << bookmarks[id];
    EXPECT_TRUE(fs::exists(dir / "d_English_A.rtf"));
    EXPECT_TRUE(fs::exists(dir / "d_English_#.rtf"));
}

// Every href of every page, read back: the file it names exists (after percent-decoding) and
// holds the anchor. Returns the entry IDs found per file.
std::map<fs::path, std::vector<unsigned>> CheckPages(const std::vector<fs::path>& files)
{
    std::map<fs::path, std::vector<unsigned>> entries;
    const std::regex entry("class=\"zEntry\" id=\"e(\\d+)\"");
    const std::regex href("href=\"([^\"]*)\"");
    for (const fs::path& f : files) {
        const std::string text = zTestReadFile(f);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), entry); it != std::sregex_iterator(); ++it)
            entries[f].push_back((unsigned)std::stoul((*it)[1].str()));
        for (auto it = std::sregex_iterator(text.begin(), text.end(), href); it != std::sregex_iterator(); ++it) {
            const std::string link = zToUTF8(zUnescapeHTMLCharacters(zFromUTF8((*it)[1].str())));
            const size_t hash = link.find('#');
            const std::string file = link.substr(0, hash);
            const fs::path target = file.empty() ? f : f.parent_path() / zToUTF8(zURLUnescape(file));
            EXPECT_TRUE(fs::exists(target)) << link << " in " << f;
            if (hash != std::string::npos && fs::exists(target)) {
                const std::string anchor = "id=\"" + link.substr(hash + 1) + "\"";
                EXPECT_NE(zTestReadFile(target).find(anchor), std::string::npos) << link << " in " << f;
            }
        }
    }
    return entries;
}

TEST_F(SplitExport, HTMLPerLetterAndPerEntryWriteEveryEntryOnceAndLinksResolve)
{
    for (int form : {zHTML_FILE_PER_LETTER, zHTML_FILE_PER_ENTRY}) {
        SCOPED_TRACE(form);
        fs::remove_all(dir);
        fs::create_directories(dir);
        zsHTMLExportOptions html;
        html.eOutputAs = form;
        const fs::path index = dir / "d.html";
        std::vector<std::wstring> errors;
        ASSERT_TRUE(zExportHTMLFile(doc.get(), index.wstring(), SExportOptions{}, html, nullptr, &errors));

        const std::vector<fs::path> files = Files(".html");
        std::set<fs::path> announced;
        for (const std::wstring& p : zHTMLExportFiles(doc.get(), index.wstring(), SExportOptions{}, html))
            announced.insert(fs::path(zToUTF8(p)));
        EXPECT_EQ(announced, std::set<fs::path>(files.begin(), files.end()));

        std::map<unsigned, int> seen;
        for (const auto& [file, ids] : CheckPages(files))
            for (unsigned id : ids)
                ++seen[id];
        for (unsigned id : ExportedIDs())
            EXPECT_EQ(seen[id], 1) << "entry " << id;
        EXPECT_EQ(seen.size(), ExportedIDs().size());

        // The index names each letter (or each entry) once.
        const std::string text = zTestReadFile(index);
        const std::regex href("href=\"([^\"]*)\"");
        std::multiset<std::string> hrefs;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), href); it != std::sregex_iterator(); ++it)
            hrefs.insert((*it)[1].str());
        for (const std::string& h : hrefs)
            EXPECT_EQ(hrefs.count(h), 1u) << h;
        const std::regex heading("<h1 class=\"zSection\">([^<]*)</h1>");
        std::multiset<std::string> headings;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), heading); it != std::sregex_iterator(); ++it)
            headings.insert((*it)[1].str());
        for (const std::string& h : headings)
            EXPECT_EQ(headings.count(h), 1u) << h;
    }
}

TEST_F(SplitExport, HTMLLeavesOutCharactersHTMLForbids)
{
    zcEntry* abend = FindEntry(L"Abend");
    ASSERT_NE(abend, nullptr);
    zcNode* te = abend->GetChild(0)->GetChild(0);
    ASSERT_NE(te->GetChild(0), nullptr);
    static_cast<zcText*>(te->GetChild(0))->SetText(
        std::wstring{L'a', wchar_t(0x0B), L'b', wchar_t(0x01), wchar_t(0xFFFE), L'c'});
    const fs::path out = dir / "one.html";
    ASSERT_TRUE(zExportHTMLFile(doc.get(), out.wstring(), SExportOptions{}, zsHTMLExportOptions{}));
    const std::string text = zTestReadFile(out);
    EXPECT_NE(text.find("a bc"), std::string::npos);
    for (char c : text)
        EXPECT_FALSE((unsigned char)c < 0x20 && c != '\n' && c != '\t' && c != '\r') << int(c);
    EXPECT_EQ(text.find("\xEF\xBF\xBE"), std::string::npos);
}

}  // namespace
