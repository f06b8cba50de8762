// The compare engine over two real English-Dutch dictionaries (Debian's FreeDict word lists, the
// second inverted), beside Python's comparison of the two native XML exports.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/compare/compareengine.h"
#include "quendle/export/exportformatted.h"
#include "quendle/export/textexport.h"
#include "quendle/io/exporter.h"
#include "quendle/io/exportoptions.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace {
namespace fs = std::filesystem;

// Returns what the command wrote to standard output. A non-zero exit status adds a "(failed: ...)"
// line, so a failing script can't match an expected empty string or list of rows, and the test's
// failure message shows the command.
std::string RunCommand(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[8192];
        size_t n;
        // The buffer isn't null-terminated, so each append takes exactly the n bytes read; fread
        // gives 0 at the end of the output.
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        if (pclose(p) != 0)
            out += "\n(failed: " + command + ")";
    }
    return out;
}

// Reads a native XML file into a fresh document that the caller owns, or returns null when the
// reader reports a non-zero result; the collected error texts are dropped here.
std::unique_ptr<zcDocument> Import(const fs::path& path)
{
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest request;
    request.pDoc = doc.get();
    request.pErrors = &errors;
    // Declared after doc, so on the early return the lock goes before the document does. On
    // success the document has already moved into the return value and outlives the lock.
    zcDocumentWriteLock lock(doc.get());
    if (zReadNativeXMLFile(request, path.wstring()) != 0)
        return nullptr;
    return doc;
}

// Identifies an entry in a row by its lemma sign in UTF-8, a tab and its GetHomNum value, such as
// "bank\t2". The cast is unchecked, so the node must be a zcEntry.
std::string Key(zcNode* entry)
{
    auto* e = static_cast<zcEntry*>(entry);
    return zToUTF8(e->GetLemmaSignL()) + "\t" + std::to_string(e->GetHomNum());
}

class CompareRealData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!fs::exists("/usr/share/dictd/freedict-eng-nld.index") ||
            !fs::exists("/usr/share/dictd/freedict-nld-eng.index"))
            GTEST_SKIP() << "dict-freedict-eng-nld and dict-freedict-nld-eng are not installed";
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        m_Dir = fs::temp_directory_path() / ("zd_comparereal_" + std::to_string(::getpid()));
        fs::create_directories(m_Dir);
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, where m_Dir is still empty and there is
        // nothing to remove.
        if (!m_Dir.empty())
            fs::remove_all(m_Dir);
    }
    static fs::path Script(const char* name) { return fs::path(ZD_SOURCE_DIR) / "tests/editor/compare/data" / name; }
    fs::path m_Dir;
};

// The rows of a compare, one line each, sorted as Python prints them; the counters checked.
std::string SortedRows(zcCompareEngine& engine)
{
    std::vector<std::string> rows;
    std::map<std::string, int> classes;
    for (const auto& item : engine.Items()) {
        // Indexed by the value of zGetCompareClass, so the order matters; 3 and 4 both become
        // "different" and are counted together.
        static const char* const names[] = {"current", "other", "same", "different", "different"};
        const std::string cls = names[zGetCompareClass(*item)];
        ++classes[cls];
        // An item without a node in the current document takes its key from the other one.
        rows.push_back(cls + "\t" + Key(item->pNode ? item->pNode : item->pNodeOther));
    }
    // Looking up a class that never occurred gives 0, so the counter is then checked against 0.
    EXPECT_EQ(engine.m_nSame, classes["same"]);
    EXPECT_EQ(engine.m_nDifferent, classes["different"]);
    EXPECT_EQ(engine.m_nOnlyInCurrent, classes["current"]);
    EXPECT_EQ(engine.m_nOnlyInOther, classes["other"]);
    // Real data gives every class but newer (the word lists carry no change times).
    EXPECT_GT(engine.m_nSame, 1000);
    EXPECT_GT(engine.m_nDifferent, 1000);
    EXPECT_GT(engine.m_nOnlyInOther, 1000);
    // Whole rows are sorted, so the class name comes first. Byte order of UTF-8 equals code point
    // order, which is how Python sorts strings.
    std::sort(rows.begin(), rows.end());
    std::string out;
    for (const std::string& r : rows)
        out += r + "\n";
    return out;
}

TEST_F(CompareRealData, EveryRowsClassIsPythonsOverTheNativeXMLExports)
{
    const fs::path sample = fs::path(ZD_SOURCE_DIR) / "data/samples/sample.xml";
    // Only empty output passes: any message or failed exit stops the test before the imports,
    // which need the two files written to m_Dir.
    ASSERT_EQ(RunCommand("python3 " + Script("freedict_pair.py").string() + " " + sample.string() + " " + m_Dir.string()), "");
    auto current = Import(m_Dir / "eng-nld.xml");
    auto other = Import(m_Dir / "nld-eng-inverted.xml");
    ASSERT_TRUE(current && other);
    // Python compares what the program writes of the two documents.
    ASSERT_TRUE(zWriteNativeXMLFile(current.get(), (m_Dir / "current.xml").wstring()));
    ASSERT_TRUE(zWriteNativeXMLFile(other.get(), (m_Dir / "other.xml").wstring()));
    const std::string expected = RunCommand("python3 " + Script("native_compare.py").string() + " " +
                                            (m_Dir / "current.xml").string() + " " + (m_Dir / "other.xml").string());
    zcCompareEngine engine(current.get());
    // Hands the document over and leaves other null, so its export has to come before this.
    engine.SetOther(std::move(other));
    zcCompareHost host;
    ASSERT_TRUE(engine.CompareDatabases(host));
    EXPECT_EQ(SortedRows(engine), expected);
}

TEST_F(CompareRealData, InOutputTextModeEveryRowsClassIsPythonsOverTheTextExports)
{
    // The result is kept so that the registry is cleared at the end only if this test's own
    // registration succeeded.
    const bool registered = g_FormattedExporterRegistry.RegisterFormattedExporter(
        0, L"Dictionary", [] { return new zcExportFormatted; });
    const fs::path sample = fs::path(ZD_SOURCE_DIR) / "data/samples/sample.xml";
    ASSERT_EQ(RunCommand("python3 " + Script("freedict_pair.py").string() + " " + sample.string() + " " + m_Dir.string()), "");
    auto current = Import(m_Dir / "eng-nld.xml");
    auto other = Import(m_Dir / "nld-eng-inverted.xml");
    ASSERT_TRUE(current && other);
    SExportOptions options;
    // The same options serve the text and the lemma list, so both cover the same choice of
    // entries.
    options.bIncludeIncomplete = true;
    std::string args;
    // Builds the script's arguments in a fixed order: current.txt, current.lemmas, other.txt,
    // other.lemmas, each with a leading space.
    for (auto [doc, name] : {std::pair{current.get(), "current"}, std::pair{other.get(), "other"}}) {
        const fs::path text = m_Dir / (std::string(name) + ".txt"), lemmas = m_Dir / (std::string(name) + ".lemmas");
        ASSERT_TRUE(zExportTextFile(doc, text.wstring(), nullptr, options));
        ASSERT_TRUE(moExportLemmaSigns(doc->GetDictionary()->GetLanguage(0), lemmas.wstring(), options));
        args += " " + text.string() + " " + lemmas.string();
    }
    const std::string expected = RunCommand("python3 " + Script("native_compare.py").string() + " --text" + args);
    zcCompareEngine engine(current.get());
    engine.SetOther(std::move(other));
    // The mode has to be set before CompareDatabases runs, as the expected rows come from the text
    // exports.
    engine.SetCompareOutputText(true);
    zcCompareHost host;
    ASSERT_TRUE(engine.CompareDatabases(host));
    EXPECT_EQ(SortedRows(engine), expected);
    if (registered)
        g_FormattedExporterRegistry.UnregisterAll();
}

} // namespace
