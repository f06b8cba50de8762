/*
 * Builds the documents and folders that the publishing tests work on. A dictionary is written as
 * native XML, with the sample file's opening part followed by sections generated from the test's
 * entries, saved to a temporary file and read back through the normal reader, so it passes through
 * the same code as a real file. The folder type gives a test an empty directory and removes it
 * afterwards.
 */
#include "onlinepackage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace fs = std::filesystem;

namespace {

// Works character by character, so an ampersand it has just written is not escaped again.
// Apostrophes may stay, since the attributes here are written in double quotes, and the bytes of
// longer UTF-8 characters match none of the cases.
std::string Esc(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The sample dictionary's file up to its Database element: structure, styles, header.
std::string Header()
{
    std::ifstream in(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.xml", std::ios::binary);
    std::string line, out;
    while (std::getline(in, line)) {
        // The copy ends before the first section, which leaves the Database element open;
        // zMakeTestDictionary writes the closing tags. The section must start its line without
        // indentation to be recognised.
        if (line.rfind("<Section ", 0) == 0)
            break;
        out += line + "\n";
    }
    return out;
}

}  // namespace

std::unique_ptr<zcDocument> zMakeTestDictionary(const std::vector<std::vector<zsTestEntry>>& sections)
{
    std::vector<const zsTestEntry*> all;
    for (const auto& s : sections)
        for (const auto& e : s)
            all.push_back(&e);
    // Steps of ten leave room for an entry's children: the third entry is 100020, its sense
    // 100021, translation 100022, references 100023 and definition 100024.
    auto entryID = [](size_t i) { return 100000 + 10 * (int)i; };
    std::ostringstream x;
    x << Header();
    // Counts on across sections, so it agrees with the indexes in refs, which also run over the
    // whole list.
    size_t n = 0;
    int sectionID = 90000;
    for (size_t s = 0; s < sections.size(); ++s) {
        x << "<Section id=\"" << sectionID++ << "\" Name=\"Section " << s + 1 << "\" Options=\"0\">\n";
        for (const zsTestEntry& e : sections[s]) {
            const int id = entryID(n++);
            x << "<Lemma id=\"" << id << "\" LemmaSign=\"" << Esc(e.lemma) << "\" HomNum=\"" << e.hom
              << "\" Incomplete=\"" << (e.incomplete ? 1 : 0) << "\"><Sense id=\"" << id + 1
              << "\" POS=\"2\" Number=\"1\">";
            if (!e.definition.empty() || !e.definitionText.empty())
                x << "<Definition id=\"" << id + 4 << "\" Text=\"" << Esc(e.definitionText) << "\">" << Esc(e.definition)
                  << "</Definition>";
            x << "<TE id=\"" << id + 2 << "\">" << Esc(e.te) << "</TE>";
            // Examples get a range of their own: entry 100000 starts at 1900000 and entry 100010
            // at 1900100, which leaves 100 ids for each entry.
            int ex = 0;
            for (const std::string& sentence : e.examples)
                x << "<Example id=\"" << 900000 + id * 10 + ex++ << "\" Sentence=\"" << Esc(sentence) << "\"/>";
            x << "</Sense>";
            if (!e.refs.empty()) {
                x << "<References id=\"" << id + 3 << "\">";
                // Ids are computed from the index, so an entry can refer to one that is written
                // later.
                for (int r : e.refs)
                    x << "<reflemma lemmaid=\"" << entryID(r) << "\" type=\"1\"><refsense senseid=\"" << entryID(r) + 1
                      << "\"/></reflemma>";
                x << "</References>";
            }
            x << "</Lemma>\n";
        }
        x << "</Section>\n";
    }
    x << "</Database>\n</zedralexicon>\n";
    const fs::path file = fs::temp_directory_path() / ("zd-online-doc-" + std::to_string(::getpid()) + ".xml");
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before it is read.
    std::ofstream(file, std::ios::binary) << x.str();
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest r;
    r.pDoc = doc.get();
    r.pErrors = &errors;
    const int rc = zReadNativeXMLFile(r, zFromUTF8(file.string()));
    fs::remove(file);
    // Problems are recorded without stopping, since a fatal assertion cannot be used in a function
    // that returns a value.
    EXPECT_EQ(rc, 0);
    for (const std::wstring& e : errors)
        ADD_FAILURE() << zToUTF8(e);
    return doc;
}

zsTestFolder::zsTestFolder()
{
    // The process id keeps parallel test programs apart. The name comes from the running test, so
    // the object must be created while one runs, and a second folder in the same test would get
    // the same path and empty the first.
    dir = fs::temp_directory_path() / ("zd-online-pkg-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
}

zsTestFolder::~zsTestFolder()
{
    // The error code versions are used so that cleaning up cannot throw from the destructor. The
    // owner's rights are restored first, as a folder made read-only could not be emptied.
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
}

std::wstring zsTestFolder::W() const { return zFromUTF8(dir.string()); }

std::vector<std::string> zsTestFolder::Names() const
{
    std::vector<std::string> out;
    for (const auto& f : fs::directory_iterator(dir))
        out.push_back(f.path().filename().string());
    // The directory iterator promises no order, so sorting makes comparisons repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

std::string zsTestFolder::Read(const std::string& name) const
{
    // A file that cannot be opened gives an empty string and no error.
    std::ifstream in(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
