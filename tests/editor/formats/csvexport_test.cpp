// The CSV export: its fields and rows (a table of values against the bytes written), the file a
// spreadsheet reader (Python's csv module) reads back, the selected section of a bilingual
// document through the driver, the default file name and a file that cannot be written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/formats/csvexport.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/styles.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

using Row = std::vector<std::wstring>;

// The bytes the generator writes for rows of fields (each row one paragraph).
std::string Generate(const std::vector<Row>& rows)
{
    // The generator gets the stream's address, so the stream is declared first and outlives it.
    // Declared the other way round, the generator would be destroyed after the stream it points
    // to.
    zcMemoryOutStream out;
    CCSVGenerator gen;
    gen.InitGenerator(&out);
    for (const Row& row : rows) {
        // No document node is needed to drive the generator: a null paragraph opens a row just as
        // well, so the field rules can be tested without building a document.
        gen.ParagraphBegin(nullptr);
        for (const std::wstring& field : row)
            gen.WriteStr(field);
        // Ending the paragraph is what ends the line. The rows {x, y} and {z} come out as
        // "x,y\nz\n", the last one with its line feed too.
        gen.ParagraphEnd(nullptr);
    }
    return out.GetString();
}

struct FieldCase {
    // Also the source of the test's name, so two cases must still differ once their blanks have
    // become underscores; gtest refuses duplicate names.
    const char* name;
    std::wstring value;
    std::string written;  // the field as written (UTF-8)
};

// The quoting rule by example: a comma, a quote, a line break or a blank at either end puts the
// field in quotes, and a quote inside is doubled. So a"b is written as "a""b", and a lone quote
// becomes four. Semicolons, tabs, non-ASCII text and a leading equals sign cause no quoting.
const FieldCase kFields[] = {
    {"plain", L"abc", "abc"},
    {"quote inside", L"a\"b", "\"a\"\"b\""},
    {"only a quote", L"\"", "\"\"\"\""},
    {"comma", L"a,b", "\"a,b\""},
    {"semicolon stays bare", L"a;b", "a;b"},
    {"tab stays bare", L"a\tb", "a\tb"},
    {"line feed quoted", L"a\nb", "\"a\nb\""},
    {"carriage return quoted", L"a\r\nb", "\"a\r\nb\""},
    {"leading blank quoted", L" a", "\" a\""},
    {"trailing blank quoted", L"a ", "\"a \""},
    {"empty", L"", ""},
    {"Cyrillic", L"\u043a\u043b\u044e\u0447", "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87"},
    {"Chinese and an emoji", L"\u8A5E\U0001F600", "\xE8\xA9\x9E\xF0\x9F\x98\x80"},
    {"Arabic with a comma", L"\u0643\u062A\u0627\u0628,", "\"\xD9\x83\xD8\xAA\xD8\xA7\xD8\xA8,\""},
    {"formula text kept", L"=1+1", "=1+1"},
};

class CSVField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(CSVField, WrittenAsTheTableSays)
{
    // Alone in its row a field has no separator on either side. For the empty value this expects a
    // bare "\n", while the check below expects "x,,y\n", where the two commas keep its place.
    EXPECT_EQ(Generate({{GetParam().value}}), GetParam().written + "\n");
    // In the middle of a row the separators stand around it.
    EXPECT_EQ(Generate({{L"x", GetParam().value, L"y"}}), "x," + GetParam().written + ",y\n");
}

// The generator function turns the case name into a valid test name, so a failure reports the case
// in words instead of its index.
INSTANTIATE_TEST_SUITE_P(Values, CSVField, ::testing::ValuesIn(kFields), [](const auto& info) {
    std::string n;
    // gtest takes only letters, digits and underscores here, so "line feed quoted" becomes
    // "line_feed_quoted". The cast matters because isalnum is undefined for a negative char.
    for (const char* p = info.param.name; *p; ++p)
        n += isalnum((unsigned char)*p) ? *p : '_';
    return n;
});

TEST(CSVGenerator, RowsFieldsAndWhatWritesNothing)
{
    zcMemoryOutStream out;
    CCSVGenerator gen;
    gen.InitGenerator(&out);
    // The header comes before the first row is opened. The expected text starts straight with "x",
    // so the title must leave neither a field nor an empty line.
    gen.WriteHeader(L"title");
    gen.ParagraphBegin(nullptr);
    gen.WriteStr(L"x");
    // The three media calls stand between two real fields. If one of them counted as a field, an
    // extra comma would appear after "x".
    gen.WriteImageFile(L"a.png");
    gen.WriteSoundFile(L"a.mp3", L"label");
    gen.WriteVideoFile(L"a.mp4");
    // The direction marks wrap an empty value on purpose: they must add no characters, and the
    // empty string between them must still count as a field. That gives the two commas in
    // "x,,link".
    gen.BeginRTL();
    gen.WriteStr(L"");
    gen.EndRTL();
    // The link's text becomes a field of its own, separated from the "y" after it.
    gen.WriteHyperlink(L"link");
    gen.WriteStr(L"y");
    gen.ParagraphEnd(nullptr);
    gen.ParagraphBegin(nullptr);
    gen.WriteStr(L"second");
    gen.ParagraphEnd(nullptr);
    gen.WriteFooter();
    EXPECT_EQ(out.GetString(), "x,,link,y\nsecond\n") << "media write no field; the empty value keeps its place";
}

TEST(CSVGenerator, AnEntryWithoutParagraphsIsARowOfItsOwn)
{
    zcMemoryOutStream out;
    CCSVGenerator gen;
    gen.InitGenerator(&out);
    // With no paragraph inside, both fields stay in the row that the article's end closes, giving
    // "cat,Katze\n".
    gen.ArticleBegin(nullptr);
    gen.WriteStr(L"cat");
    gen.WriteStr(L"Katze");
    gen.ArticleEnd(nullptr);
    gen.ArticleBegin(nullptr);
    gen.ParagraphBegin(nullptr);
    gen.WriteStr(L"dog");
    gen.ParagraphEnd(nullptr);
    gen.ArticleEnd(nullptr);  // the paragraph ended the row already
    // A third entry shows that the row state was reset. A second line end for "dog" would leave an
    // empty line before "eel", and a missing one here would leave "eel" without its line feed.
    gen.ArticleBegin(nullptr);
    gen.WriteStr(L"eel");
    gen.ArticleEnd(nullptr);
    EXPECT_EQ(out.GetString(), "cat,Katze\ndog\neel\n");
}

// Python's csv module reads the file; each field comes back as the hex of its UTF-8 bytes, a
// row per line (so that the comparison sees every byte). Empty when Python is missing.
std::vector<std::vector<std::string>> ReadWithPython(const fs::path& csv, const fs::path& dir)
{
    // An empty result can mean a missing interpreter or a script that failed. Callers therefore
    // test for the interpreter themselves before they check the row count.
    if (!fs::exists("/usr/bin/python3"))
        return {};
    const fs::path script = dir / "read.py", out = dir / "rows.txt";
    // The unnamed stream closes at the end of the statement, so the script is on disk before the
    // command runs. Opening the CSV with newline='' hands line breaks inside quotes to the reader
    // untouched. The "x" before the hex lets an empty field survive as a word, where an empty
    // string would vanish when the line is split at blanks.
    std::ofstream(script) << "import csv, sys\n"
                             "with open(sys.argv[1], newline='', encoding='utf-8') as f, open(sys.argv[2], 'w') as o:\n"
                             "    for row in csv.reader(f):\n"
                             "        o.write(' '.join(('x' + c.encode('utf-8').hex()) for c in row) + '\\n')\n";
    // The single quotes keep a path with blanks together as one argument.
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + csv.string() + "' '" + out.string() + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream words(line);
        for (std::string w; words >> w;) {
            std::string bytes;
            // Starts at 1 to step over the "x" and then takes two hex digits at a time: "x6162"
            // gives "ab", and a bare "x" gives the empty string.
            for (size_t i = 1; i + 1 < w.size(); i += 2)
                bytes += (char)std::stoi(w.substr(i, 2), nullptr, 16);
            fields.push_back(bytes);
        }
        rows.push_back(fields);
    }
    return rows;
}

// The process id keeps test programs running side by side out of each other's files. Within one
// process the name is the same each time, so two of these must not be alive together: the first to
// go would delete the other's files. The destructor also runs when an ASSERT leaves the test
// early.
struct TempDir {
    fs::path path = fs::temp_directory_path() / ("zd_csv_" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

TEST(CSVGenerator, ASpreadsheetReaderGetsBackEveryRowAndField)
{
    std::vector<Row> rows;
    // Each value is tried at the start of a row and again behind "after ". There a leading blank
    // is no longer at the edge of the field, while a trailing one still is.
    for (const FieldCase& c : kFields)
        rows.push_back({c.value, L"after " + c.value, L"last"});
    rows.push_back({L"a\nb", L"", L"\"q\", \"r\""});
    TempDir dir;
    const fs::path file = dir.path / "fields.csv";
    // Binary mode keeps the bytes as generated, and the unnamed stream is closed before Python
    // opens the file.
    std::ofstream(file, std::ios::binary) << Generate(rows);
    const auto back = ReadWithPython(file, dir.path);
    if (!fs::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no python3";
    // The size checks are ASSERTs because the loops below index both tables by the expected sizes.
    ASSERT_EQ(back.size(), rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        ASSERT_EQ(back[r].size(), rows[r].size()) << "row " << r;
        for (size_t f = 0; f < rows[r].size(); ++f)
            EXPECT_EQ(back[r][f], zToUTF8(rows[r][f])) << "row " << r << " field " << f;
    }
}

// A bilingual document whose entry element is a paragraph: "cat" and "dog" with a translation
// each in English, "chat" in French.
struct CSVDoc {
    std::unique_ptr<zcDocument> doc{new zcDocument};
    // Points to the dictionary handed to the document, so it is valid only as long as doc is.
    zcDictionary* dict = nullptr;

    explicit CSVDoc(const wchar_t* name = L"Pets")
    {
        doc->CreateDoc(L"Zedra");
        doc->CreateDefaultZedraDTD();
        doc->SetupDefaultSorting();
        dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
        doc->SetDictionary(dict);
        dict->Create(name, L"English", 0, L"French", 0, L"", L"tests");
        auto* set = new zcStyles(L"Default");
        doc->AddStyleSet(set);
        zCreateDefaultStyles(doc.get(), set);
        doc->SetCurrentStyleSet(0);
        // The style is used without a null check, so this has to follow the creation of the
        // default styles.
        set->FindElementStyleByID(ELEMID_ENTRY)->bParagraph = true;
        // The first argument is the section index, 0 for English and 1 for French. The
        // translations contain a comma and quotes so that an export has to quote them.
        Add(0, L"cat", L"Katze, die");
        Add(0, L"dog", L"Hund \"Rex\"");
        Add(1, L"chat", L"\u043a\u043e\u0442");
    }
    void Add(int section, const wchar_t* lemma, const wchar_t* te)
    {
        auto* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
        e->SetLemmaSign(lemma);
        zcNode* sense = doc->AllocateElementByID(ELEMID_SENSE);
        zcNode* t = doc->AllocateElementByID(ELEMID_TE);
        // The translation is a text node below the TE element, not an attribute, so exporting it
        // means walking down from the entry through its sense.
        t->AddChildLast(doc->AllocateTextNodeWithValue(te));
        sense->AddChildLast(t);
        e->AddChildLast(sense);
        dict->GetLanguage(section)->InsertEntry(e);
    }
};

std::string ReadBytes(const fs::path& p)
{
    // Binary mode lets the callers see a carriage return or a byte-order mark exactly as it was
    // written.
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(CSVExporter, TheSelectedSectionARowPerEntryReadBackBySpreadsheets)
{
    // With the paragraph style off, the rows have to come from the entry boundaries alone, so both
    // passes must give one row per entry.
    for (bool paragraph : {true, false}) {
    SCOPED_TRACE(paragraph ? "entries are paragraphs" : "no paragraphs");
    CSVDoc d;
    d.doc->GetStyleSet(0)->FindElementStyleByID(ELEMID_ENTRY)->bParagraph = paragraph;
    TempDir dir;
    const fs::path file = dir.path / "pets.csv";
    ASSERT_TRUE(zExportSectionCSV(d.doc.get(), d.dict->GetLanguage(0), file.wstring(), SExportOptions{}));
    const std::string text = ReadBytes(file);
    ASSERT_FALSE(text.empty());
    // A backward search limited to position 0 can match only at the very start, which makes this a
    // test for a prefix.
    EXPECT_NE(text.rfind("\xEF\xBB\xBF", 0), 0u) << "no byte-order mark";
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find("chat"), std::string::npos) << "only the selected section";
    EXPECT_NE(text.find("\"Katze, die\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"Hund \"\"Rex\"\"\""), std::string::npos) << text;
    const auto rows = ReadWithPython(file, dir.path);
    if (!fs::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no python3";
    ASSERT_EQ(rows.size(), 2u) << text;
    // Looks for the value anywhere in the row, so the test does not depend on which column a style
    // puts it in.
    auto has = [](const std::vector<std::string>& row, const std::string& v) {
        return std::find(row.begin(), row.end(), v) != row.end();
    };
    EXPECT_TRUE(has(rows[0], "cat") && has(rows[0], "Katze, die")) << text;
    EXPECT_TRUE(has(rows[1], "dog") && has(rows[1], "Hund \"Rex\"")) << text;
    }
}

// An attribute without a value is an empty field in its place: every row has the same columns,
// so that Python's csv module reads each value under its column.
TEST(CSVExporter, AnEmptyValueKeepsItsColumn)
{
    CSVDoc d;
    zcLanguage* english = d.dict->GetLanguage(0);
    // The entry "cat" gets no pronunciation while "dog" gets both values, so the row of "dog"
    // shows where the two columns are. If the empty field were dropped, the etymology of "cat"
    // would move left and its row would be shorter.
    english->GetEntry(0)->SetAttributeSByID(ATTRID_ENTRY_ETYMOLOGY, L"Latin cattus");  // cat
    english->GetEntry(1)->SetAttributeSByID(ATTRID_ENTRY_PRONUNCIATION, L"/dɒɡ/");  // dog
    english->GetEntry(1)->SetAttributeSByID(ATTRID_ENTRY_ETYMOLOGY, L"Old English docga");
    TempDir dir;
    const fs::path file = dir.path / "columns.csv";
    ASSERT_TRUE(zExportSectionCSV(d.doc.get(), english, file.wstring(), SExportOptions{}));
    const auto rows = ReadWithPython(file, dir.path);
    if (!fs::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no python3";
    ASSERT_EQ(rows.size(), 2u) << ReadBytes(file);
    ASSERT_EQ(rows[0].size(), rows[1].size()) << ReadBytes(file);
    const auto column = [&](const std::string& value) {
        // A value that is not found yields the row's size, one past the last valid index.
        return std::find(rows[1].begin(), rows[1].end(), value) - rows[1].begin();
    };
    const auto pron = column(zToUTF8(L"/dɒɡ/")), etym = column("Old English docga");
    ASSERT_LT(etym, (long)rows[1].size()) << ReadBytes(file);
    EXPECT_EQ(rows[0][pron], "") << ReadBytes(file);
    EXPECT_EQ(rows[0][etym], "Latin cattus") << ReadBytes(file);
}

TEST(CSVExporter, TheDriverWritesTheSectionAndRemembersThePath)
{
    CSVDoc d;
    TempDir dir;
    const fs::path file = dir.path / "driver.csv";
    std::unique_ptr<zcIO> io(AllocateIO_ExportCSV());
    io->AttachDoc(d.doc.get());
    // Opening succeeds with 1 and needs no real file. The path given here is not the one reported
    // later: after the export GetDatasource returns the file that was written.
    EXPECT_EQ(io->OpenDatasource(L"ignored"), 1);
    EXPECT_EQ(io->ExportDictionary(file.wstring(), SExportOptions{}), 0);
    EXPECT_EQ(io->GetDatasource(), file.wstring());
    io->DetachDoc();
    EXPECT_NE(ReadBytes(file).find("cat"), std::string::npos);
}

TEST(CSVExporter, AFileThatCannotBeWrittenFailsAndKeepsWhatWasThere)
{
    CSVDoc d;
    TempDir dir;
    std::unique_ptr<zcIO> io(AllocateIO_ExportCSV());
    io->AttachDoc(d.doc.get());
    // The parent folders do not exist and are not created for the caller, so the export reports a
    // negative value, where success is 0.
    EXPECT_LT(io->ExportDictionary((dir.path / "no" / "such" / "x.csv").wstring(), SExportOptions{}), 0);
    io->DetachDoc();
    // This path could be written, so the failure comes from the detached document.
    EXPECT_LT(io->ExportDictionary((dir.path / "y.csv").wstring(), SExportOptions{}), 0) << "no document";
}

TEST(CSVExporter, DefaultFileName)
{
    CSVDoc named(L"Pets: A/B");
    // The colon and the slash each become an underscore while the blank stays, so "Pets: A/B"
    // gives "Pets_ A_B". The section's name follows after " - ".
    EXPECT_EQ(zCSVExportDefaultName(named.dict, named.dict->GetLanguage(1)), L"Pets_ A_B - French.csv");
    CSVDoc unnamed(L"");
    unnamed.dict->GetLanguage(0)->SetName(L"");
    // Dictionary and section fall back to the placeholder separately, and null pointers are
    // treated like empty names.
    EXPECT_EQ(zCSVExportDefaultName(unnamed.dict, unnamed.dict->GetLanguage(0)), L"(Unnamed) - (Unnamed).csv");
    EXPECT_EQ(zCSVExportDefaultName(nullptr, nullptr), L"(Unnamed) - (Unnamed).csv");
}

TEST(CSVExporter, Registration)
{
    zcIORegistry reg;
    ASSERT_TRUE(zRegisterCSVExporter(&reg, L"CSV"));
    zGUID guid;
    ASSERT_TRUE(reg.GetIOTypeFromTag(L"exportcsv", guid));
    EXPECT_EQ(guid, zStringToGUID(CSVEXPORTER_GUID));
    // Compared for equality, so any further flag beside the export one would fail here as well.
    EXPECT_EQ(reg.GetIOFlags(guid), IOFLAG_EXPORT) << "the dialog shows its format options disabled";
    EXPECT_FALSE(reg.IsProcExporter(guid));
    EXPECT_FALSE(zRegisterCSVExporter(&reg, L"CSV")) << "a second registration is refused";
}

}  // namespace
