// Media auto-linking checked from outside: a dictionary written by Python as native XML beside a
// media folder Python made (WAV files by the wave module, PNG images by ImageMagick, video names,
// a sub-folder, a symbolic link out of the folder), linked kind by kind; the native XML export read
// with xmllint holds the values Python computes, and each report, valid UTF-8 by iconv, lists in
// each section exactly the lines Python expects.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "editor/tools/medialinks.h"
#include "editor/tools/toolreport.h"
#include "quendle/model/dtd.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace {

namespace fs = std::filesystem;

// Makes one shell word of a text that may hold blanks or quotes. Inside single quotes only the
// quote itself is special, so it is closed, escaped and opened again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command and gives what it wrote to standard output. The status is the one pclose
// returns, 0 for a command that ended well. If the pipe cannot be opened, the text is empty and
// the status is -1.
std::string Output(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
    }
    // The loop above reads to the end of the output first, so the command is not cut off while it
    // is still writing.
    const int rc = p ? pclose(p) : -1;
    if (status)
        *status = rc;
    return out;
}

// Built from the source folder given at compile time, so the script is found whatever folder the
// test is started in.
const std::string kScript = std::string(ZD_SOURCE_DIR) + "/tests/editor/tools/fixtures/media_dictionary.py";

class MediaLinksOutsideTest : public EditingTest
{
};

TEST_F(MediaLinksOutsideTest, TheLinksAndReportsEqualWhatPythonComputesFromTheFixture)
{
    // The tools are checked before anything is made. A missing one fails the test with a hint
    // instead of letting it pass unchecked.
    ASSERT_EQ(std::system("/usr/bin/python3 -c 'import wave' && xmllint --version >/dev/null 2>&1 && "
                          "command -v convert >/dev/null && command -v iconv >/dev/null"),
              0)
        << "python3, xmllint, ImageMagick's convert and iconv are needed (scripts/install-deps)";
    const fs::path dir = fs::temp_directory_path() / ("zd-media-outside-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "media");
    fs::create_directories(dir / "outside");
    // The structure part: the default structure with two sound attributes and an image attribute.
    for (const wchar_t* name : {L"Sound", L"SoundSlow"})
        NewAttr(Elem(L"Lemma"), name)->SetDefaultType(ATTRDEF_SOUNDFILE);
    // The media attributes must be in the structure before it is written below, since the Python
    // script builds its dictionary on that file.
    NewAttr(Elem(L"Sense"), L"Picture")->SetDefaultType(ATTRDEF_IMAGEFILE);
    const std::string structure = (dir / "structure.xml").string(), fixture = (dir / "fixture.xml").string();
    const std::string media = (dir / "media").string();
    ASSERT_TRUE(zWriteNativeXMLFile(doc.get(), zFromUTF8(structure)));
    const std::string write = "/usr/bin/python3 " + Quoted(kScript) + " write " + Quoted(structure) + " " +
                              Quoted(fixture) + " " + Quoted(media) + " " + Quoted((dir / "outside").string());
    ASSERT_EQ(std::system(write.c_str()), 0) << write;

    // The application lets go of the fixture's document here and is given the new one only after
    // it has been read without errors.
    zApp()->AppSetDoc(nullptr);
    auto fx = std::make_unique<zcDocument>();
    fx->CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest read;
    read.pDoc = fx.get();
    read.pErrors = &errors;
    ASSERT_EQ(zReadNativeXMLFile(read, zFromUTF8(fixture)), 0);
    // The message is built only when the assertion fails, so errors[0] is not touched while the
    // list is empty.
    ASSERT_TRUE(errors.empty()) << zToUTF8(errors[0]);
    zApp()->AppSetDoc(fx.get());
    zcLanguage* section = fx->GetDictionary()->GetLanguage(0);
    ASSERT_EQ(section->GetNumEntries(), 6);

    std::map<std::string, std::string> reports;  // kind -> report as written
    // Kinds without an attribute in the structure are passed over. Sound and image have one, so
    // two reports are written.
    for (zeMediaKind kind : kMediaKinds) {
        if (zMediaTargets(fx->GetDTD(), kind).empty())
            continue;
        const zsMediaLinkRun run = zLinkMediaFiles(fx.get(), section, kind,
                                                   zFindMediaFiles(zFromUTF8(media), zMediaKindMasks(kind)),
                                                   kMediaNamePattern, L"");
        std::wstring error;
        const std::wstring path =
            zWriteToolReport(zFromUTF8((dir / "reports").string()), zMediaLinkReportName(kind), zMediaLinkReport(run), error);
        ASSERT_FALSE(path.empty()) << zToUTF8(error);
        int status = 0;
        // Converting UTF-8 to UTF-8 changes nothing, but iconv ends with an error at a byte
        // sequence that is not valid.
        const std::string text = Output("iconv -f UTF-8 -t UTF-8 " + Quoted(zToUTF8(path)), &status);
        EXPECT_EQ(status, 0) << "the report is valid UTF-8";
        reports[zToUTF8(zMediaKindReportWord(kind))] = text;
    }
    EXPECT_EQ(reports.size(), 2u) << "no video attribute: no video report";

    const std::string exported = (dir / "export.xml").string();
    ASSERT_TRUE(zWriteNativeXMLFile(fx.get(), zFromUTF8(exported)));
    const std::string expected = Output("/usr/bin/python3 " + Quoted(kScript) + " expect " + Quoted(fixture) + " " +
                                        Quoted(media));
    std::istringstream lines(expected);
    std::map<std::string, std::string> expectedReports;
    std::string kind, line;
    int xpaths = 0;
    // The script's output has three forms: "report " and a kind opens a report, "xpath", an
    // expression and a value parted by tabs is one check of the export, and other lines belong to
    // the report opened last.
    while (std::getline(lines, line)) {
        if (line.rfind("report ", 0) == 0) {
            kind = line.substr(7);
            // The bare index makes the entry, so a report with no lines after its heading is
            // compared as well.
            expectedReports[kind];
        } else if (line.rfind("xpath\t", 0) == 0) {
            const size_t tab = line.find('\t', 6);
            const std::string xpath = line.substr(6, tab - 6), value = line.substr(tab + 1);
            // The value is compared with a newline added because xmllint ends its output with one.
            EXPECT_EQ(Output("xmllint --xpath " + Quoted(xpath) + " " + Quoted(exported)), value + "\n") << xpath;
            ++xpaths;
        } else if (!kind.empty()) {
            expectedReports[kind] += line + "\n";
        }
    }
    // An empty output from the script would leave nothing to compare, so a least number of checks
    // is asked for.
    EXPECT_GE(xpaths, 5) << expected;
    for (const auto& [word, text] : expectedReports) {
        // Python names the skipped files; the report adds the reason after ": ".
        std::istringstream in(reports[word]);
        std::string ours;
        bool skipped = false;
        while (std::getline(in, line)) {
            // The flag is set after this test, so reasons are cut only on lines below the heading.
            // File names in the earlier sections stay whole even if they hold ": ".
            if (skipped && line.find(": ") != std::string::npos)
                line = line.substr(0, line.find(": "));
            skipped = skipped || line == "FILES SKIPPED:";
            ours += line + "\n";
        }
        EXPECT_EQ(ours, text) << word;
    }
    // The application must drop the document before fx destroys it at the end of the test.
    zApp()->AppSetDoc(nullptr);
    fs::remove_all(dir);
}

}  // namespace
