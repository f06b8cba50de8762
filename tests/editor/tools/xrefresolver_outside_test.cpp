// The cross-reference resolver checked from outside: a dictionary written by Python as native XML
// (textual references with homonym digits and comma lists, Greek and Han targets, ID fields for
// link mode), read, resolved by headword and then in link mode; the native XML export read with
// xmllint holds the reference lists and the texts Python computes from the fixture, and each
// report, valid UTF-8 by iconv, lists exactly the decisions and the summary Python expects.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "editor/tools/toolreport.h"
#include "editor/tools/xrefresolver.h"
#include "quendle/model/dtd.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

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
    const int rc = p ? pclose(p) : -1;
    if (status)
        *status = rc;
    return out;
}

const std::string kScript = std::string(ZD_SOURCE_DIR) + "/tests/editor/tools/fixtures/xref_dictionary.py";

class XrefResolverOutsideTest : public EditingTest
{
};

TEST_F(XrefResolverOutsideTest, TheReferencesAndReportsEqualWhatPythonComputesFromTheFixture)
{
    ASSERT_EQ(std::system("/usr/bin/python3 -c 'import xml.etree.ElementTree' && xmllint --version >/dev/null 2>&1 && "
                          "command -v iconv >/dev/null"),
              0)
        << "python3, xmllint and iconv are needed (scripts/install-deps)";
    const fs::path dir = fs::temp_directory_path() / ("zd-xref-outside-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The structure part: the default structure with the text source "xr", the link source "lk"
    // and ID attributes on entries and senses.
    zcElement* xr = NewElem(L"xr", ELEMENTFLAG_PCDATA);
    zcElement* lk = NewElem(L"lk");
    NewAttr(lk, L"targetid");
    for (zcElement* source : {xr, lk}) {
        Elem(L"Lemma")->AddChildElement(source, CHILD_ZEROORMORE, 0);
        source->AddChildElement(Elem(L"References"), CHILD_ZEROORMORE, 0);
    }
    NewAttr(Elem(L"Lemma"), L"xrid");
    NewAttr(Elem(L"Sense"), L"xrid");
    const std::string structure = (dir / "structure.xml").string(), fixture = (dir / "fixture.xml").string();
    ASSERT_TRUE(zWriteNativeXMLFile(doc.get(), zFromUTF8(structure)));
    const std::string write = "/usr/bin/python3 " + Quoted(kScript) + " write " + Quoted(structure) + " " + Quoted(fixture);
    ASSERT_EQ(std::system(write.c_str()), 0) << write;

    zApp()->AppSetDoc(nullptr);
    auto fx = std::make_unique<zcDocument>();
    fx->CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest read;
    read.pDoc = fx.get();
    read.pErrors = &errors;
    ASSERT_EQ(zReadNativeXMLFile(read, zFromUTF8(fixture)), 0);
    ASSERT_TRUE(errors.empty()) << zToUTF8(errors[0]);
    zApp()->AppSetDoc(fx.get());
    ASSERT_EQ(fx->GetDictionary()->GetLanguage(0)->GetNumEntries(), 23);

    zsXrefResolverSettings byHeadword;
    byHeadword.sElement = L"xr";
    byHeadword.sRef = L"^([^\\s0-9:]+)";
    byHeadword.sHomonym = L"(\\d+)$";
    byHeadword.sSplit = L",";
    byHeadword.sSkip = L"cf\\.";
    zsXrefResolverSettings linkMode;
    linkMode.sElement.clear();
    linkMode.sFieldsLink = L"lk/targetid";
    linkMode.sFieldsDest = L"Lemma/xrid;Sense/xrid";
    std::map<std::string, std::string> reports;  // run -> its report as written
    for (const auto& [word, settings] : {std::pair<std::string, zsXrefResolverSettings>{"TEXT", byHeadword},
                                         std::pair<std::string, zsXrefResolverSettings>{"LINK", linkMode}}) {
        std::string report;  // UTF-8, as the tool writes it
        const zsXrefResolverResult r = zResolveCrossReferences(fx.get(), settings, report);
        ASSERT_TRUE(r.bRan) << word << ": " << zToUTF8(r.sError);
        std::wstring error;
        const std::wstring path =
            zWriteToolReport(zFromUTF8((dir / "reports").string()), zToolReportName(zFromUTF8(word)), report, error);
        ASSERT_FALSE(path.empty()) << zToUTF8(error);
        int status = 0;
        reports[word] = Output("iconv -f UTF-8 -t UTF-8 " + Quoted(zToUTF8(path)), &status);
        EXPECT_EQ(status, 0) << word << ": the report is valid UTF-8";
    }

    const std::string exported = (dir / "export.xml").string();
    ASSERT_TRUE(zWriteNativeXMLFile(fx.get(), zFromUTF8(exported)));
    const std::string expected = Output("/usr/bin/python3 " + Quoted(kScript) + " expect " + Quoted(fixture));
    std::istringstream lines(expected);
    std::map<std::string, std::string> expectedReports;
    std::string kind, line;
    int xpaths = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("report ", 0) == 0) {
            kind = line.substr(7);
            expectedReports[kind];
        } else if (line.rfind("xpath\t", 0) == 0) {
            const size_t tab = line.find('\t', 6);
            const std::string xpath = line.substr(6, tab - 6), value = line.substr(tab + 1);
            EXPECT_EQ(Output("xmllint --xpath " + Quoted(xpath) + " " + Quoted(exported) + " 2>&1"), value + "\n")
                << xpath;
            ++xpaths;
        } else if (!kind.empty()) {
            expectedReports[kind] += line + "\n";
        }
    }
    EXPECT_GE(xpaths, 40) << expected;
    ASSERT_EQ(expectedReports.size(), 2u) << expected;
    // A report: its settings, a line of dashes, then one line per decision and the summary.
    const std::string dashes = "\n" + std::string(62, '-') + "\n";
    for (const auto& [word, text] : expectedReports) {
        const std::string& ours = reports[word];
        EXPECT_EQ(ours.rfind("SETTINGS USED\n", 0), 0u) << word << ":\n" << ours;
        const size_t cut = ours.find(dashes);
        ASSERT_NE(cut, std::string::npos) << word << ":\n" << ours;
        EXPECT_EQ(ours.substr(cut + dashes.size()), text) << word;
    }
    zApp()->AppSetDoc(nullptr);
    fs::remove_all(dir);
}

}  // namespace
