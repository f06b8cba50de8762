/*
 * Runs real stylesheets over a small entry file in a temporary folder and checks the results, the
 * error texts and the files left on disk. The fixture makes the input, each test writes its own
 * stylesheets, and Run starts the passes. Each pass writes its result beside its input under a
 * longer name, and the next pass reads that file. A run reports how many passes were found, how
 * many finished, the output files and the error. Further tests check that a stylesheet which
 * writes files or fetches a URL makes its pass fail.
 */
#include "Shared/xslt/xsltpasses.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, so a missing output shows up as a failed
// search in the test.
std::string Read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Write(const fs::path& p, const std::string& text)
{
    // Parent folders are made on the way, so a test can name a pass folder without creating it
    // first. The temporary stream closes at the end of its statement, so the text is in the file
    // before the next call reads it.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

/// A stylesheet that wraps the input's root in <tag>.
std::string Wrap(const std::string& tag)
{
    // Nesting in the output shows the order of the passes: the stylesheet applied last gives the
    // outermost tag.
    return "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
           "<xsl:output method='xml' encoding='UTF-8'/>"
           "<xsl:template match='/'><" + tag + "><xsl:copy-of select='*'/></" + tag + "></xsl:template>"
           "</xsl:stylesheet>";
}

class XSLTPasses : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process ID and the test's name keep tests that run at the same time out of each
        // other's folders.
        m_Dir = fs::temp_directory_path() / ("zd-xslt-" + std::to_string(::getpid()) + "-" +
                                             testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted earlier run with the same process ID could have left behind.
        fs::remove_all(m_Dir);
        fs::create_directories(m_Dir / "out");
        // The input has its own folder apart from the scripts, because the outputs appear beside
        // it.
        m_Input = m_Dir / "out" / "7.xml";
        Write(m_Input, "<?xml version=\"1.0\"?>\n<Entry id=\"7\"><Lemma>cat</Lemma></Entry>\n");
    }
    void TearDown() override { fs::remove_all(m_Dir); }

    zsXSLTRun Run() { return zRunXSLTPasses((m_Dir / "scripts").wstring(), m_Input.wstring()); }

    fs::path m_Dir, m_Input;
};

TEST_F(XSLTPasses, PassFoldersRunInNumberOrderEachOnThePreviousOutput)
{
    // Pass002 is written before Pass001, so the order of creation cannot produce the expected
    // result by accident.
    Write(m_Dir / "scripts" / "Pass002" / "b.xsl", Wrap("second"));
    Write(m_Dir / "scripts" / "Pass001" / "a.xslt", Wrap("first"));
    // Both .xsl and .xslt count as stylesheets; any other file in a pass folder must be passed
    // over, not parsed.
    Write(m_Dir / "scripts" / "Pass001" / "notes.txt", "not a stylesheet");
    // Pass004 is not reached: the numbering stops at the first missing folder.
    Write(m_Dir / "scripts" / "Pass004" / "d.xsl", Wrap("fourth"));
    const zsXSLTRun run = Run();
    EXPECT_EQ(run.sError, L"");
    ASSERT_EQ(run.nDone, 2);
    // The suffix is added to the full name of the previous output, so its number of repeats equals
    // the number of the pass.
    const fs::path first = m_Dir / "out" / "7.xml_transformed.xml";
    const fs::path second = m_Dir / "out" / "7.xml_transformed.xml_transformed.xml";
    EXPECT_EQ(run.asFiles, (std::vector<std::wstring>{first.wstring(), second.wstring()}));
    EXPECT_NE(Read(first).find("<first><Entry id=\"7\"><Lemma>cat</Lemma></Entry></first>"), std::string::npos)
        << Read(first);
    EXPECT_NE(Read(second).find("<second><first><Entry"), std::string::npos) << Read(second);
    EXPECT_FALSE(fs::exists(m_Dir / "out" / "7.xml_transformed.xml_transformed.xml_transformed.xml"));
}

TEST_F(XSLTPasses, WhichFoldersArePasses)
{
    // Without Pass001 the folder is one pass; its stylesheets chain in name order.
    Write(m_Dir / "scripts" / "b.xsl", Wrap("outer"));
    // Written second but applied first, because a.xsl sorts before b.xsl; its tag therefore ends
    // up inside.
    Write(m_Dir / "scripts" / "a.xsl", Wrap("inner"));
    zsXSLTRun run = Run();
    // Two stylesheets in one folder are still one pass with one output file.
    ASSERT_EQ(run.nDone, 1) << run.sError;
    EXPECT_NE(Read(run.asFiles[0]).find("<outer><inner><Entry"), std::string::npos);
    // Unset or missing folder: no pass, nothing written.
    EXPECT_TRUE(zXSLTPasses(L"").empty());
    EXPECT_TRUE(zXSLTPasses((m_Dir / "missing").wstring()).empty());
    EXPECT_EQ(zRunXSLTPasses(L"", m_Input.wstring()).nPasses, 0);
}

TEST_F(XSLTPasses, AFailedPassStopsTheChainAndLeavesNoStaleOutput)
{
    // An earlier run left a three-pass chain beside the file.
    Write(m_Dir / "out" / "7.xml_transformed.xml", "old 1");
    Write(m_Dir / "out" / "7.xml_transformed.xml_transformed.xml", "old 2");
    Write(m_Dir / "out" / "7.xml_transformed.xml_transformed.xml_transformed.xml", "old 3");
    Write(m_Dir / "scripts" / "Pass001" / "a.xsl", Wrap("first"));
    // The tag is cut off, so this is not well-formed XML and the second pass fails.
    Write(m_Dir / "scripts" / "Pass002" / "broken.xsl", "<xsl:stylesheet version='1.0'");
    Write(m_Dir / "scripts" / "Pass003" / "c.xsl", Wrap("third"));
    const zsXSLTRun run = Run();
    // nPasses counts the passes found, nDone those that finished. Here three were found, the first
    // finished and the third was never tried.
    EXPECT_EQ(run.nPasses, 3);
    EXPECT_EQ(run.nDone, 1);
    EXPECT_NE(run.sError.find(L"XSLT pass 2"), std::wstring::npos) << run.sError;
    // The first output must hold the new result. The old second and third files must be gone, or a
    // reader could take them for results of this run.
    EXPECT_NE(Read(m_Dir / "out" / "7.xml_transformed.xml").find("<first>"), std::string::npos);
    EXPECT_FALSE(fs::exists(m_Dir / "out" / "7.xml_transformed.xml_transformed.xml"));
    EXPECT_FALSE(fs::exists(m_Dir / "out" / "7.xml_transformed.xml_transformed.xml_transformed.xml"));
}

// Stylesheets that try to write files or make folders: the pass fails, says why, and nothing
// appears on disk.
TEST_F(XSLTPasses, WritingStylesheetsWriteNothing)
{
    struct Case
    {
        const char* name;
        std::string body;  // inside the root template; %T is the target
        fs::path target;
    };
    const fs::path evil = m_Dir / "evil.txt";
    // The parent folder does not exist, so this case also shows that no folder is made on the way
    // to a refused write.
    const fs::path folder = m_Dir / "newfolder" / "evil.txt";
    const Case cases[] = {
        {"exsl:document", "<exsl:document href='%T' method='text'>owned</exsl:document>", evil},
        {"exsl:document into a new folder", "<exsl:document href='%T' method='text'>owned</exsl:document>", folder},
        {"xsl:document", "<xsl:document href='%T' method='text'>owned</xsl:document>", evil},
    };
    for (const Case& c : cases) {
        std::string body = c.body;
        // Replaces the two characters of the placeholder with the real path, which is known only
        // at run time.
        body.replace(body.find("%T"), 2, c.target.string());
        // xsl:document comes from the XSLT 1.1 draft, hence the version. Declaring exsl as an
        // extension prefix makes the processor treat exsl:document as an instruction and not as an
        // element to copy out.
        const std::string sheet =
            "<xsl:stylesheet version='1.1' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
            "xmlns:exsl='http://exslt.org/common' extension-element-prefixes='exsl'>"
            "<xsl:template match='/'><done>" + body + "</done></xsl:template></xsl:stylesheet>";
        Write(m_Dir / "sheet.xsl", sheet);
        std::string out;
        std::wstring error;
        // Calls the single transformation directly with the input's text, so no pass folder is
        // involved.
        EXPECT_FALSE(zApplyXSLT((m_Dir / "sheet.xsl").wstring(), Read(m_Input), out, error)) << c.name;
        // The word shows that the write itself was turned down; a mistake in the stylesheet would
        // fail with a different message.
        EXPECT_NE(error.find(L"refused"), std::wstring::npos) << c.name << ": " << std::string(error.begin(), error.end());
        EXPECT_FALSE(fs::exists(c.target)) << c.name;
        EXPECT_FALSE(fs::exists(m_Dir / "newfolder")) << c.name;
    }
}

// A stylesheet that fetches a URL: no connection reaches the listener, and the pass fails.
TEST_F(XSLTPasses, FetchingStylesheetsReachNoServer)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // Zeroed, so the port is 0 and the system picks a free one. A fixed port could clash with
    // another program.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Listening has to start before the run; otherwise a connection attempt would fail on its own
    // and the test would prove nothing.
    ASSERT_EQ(::listen(listener, 4), 0);
    // Reads the address back to learn which port the system chose; the URL below needs it.
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/data.xml";
    const std::string sheet =
        "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        "<xsl:template match='/'><got><xsl:copy-of select=\"document('" + url + "')\"/></got></xsl:template>"
        "</xsl:stylesheet>";
    Write(m_Dir / "scripts" / "Pass001" / "fetch.xsl", sheet);
    const zsXSLTRun run = Run();
    EXPECT_EQ(run.nDone, 0);
    EXPECT_NE(run.sError.find(L"refused fetching"), std::wstring::npos) << std::string(run.sError.begin(), run.sError.end());
    EXPECT_FALSE(fs::exists(m_Dir / "out" / "7.xml_transformed.xml"));
    // A connection attempt would wait in the listener's queue.
    ::fcntl(listener, F_SETFL, O_NONBLOCK);
    // Non-blocking mode makes accept return at once with -1 when the queue is empty. A blocking
    // call would wait forever in exactly the case the test hopes for.
    const int accepted = ::accept(listener, nullptr, nullptr);
    EXPECT_LT(accepted, 0) << "the stylesheet connected to " << url;
    if (accepted >= 0)
        ::close(accepted);
    ::close(listener);
}

}  // namespace
