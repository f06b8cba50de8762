// The field tools checked from outside: each runs on a dictionary written by Python
// (fixtures/field_dictionary.py) as native XML and read in, the result is exported as native XML
// and read back with xmllint, and what it must hold is computed by Python with lxml from the
// fixture, for the sort with an ICU collator of the section's locale (Swedish, Chinese, Greek).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "../shell/sampledoc_fixture.h"
#include "editor/structure/sortmethods.h"
#include "editor/tools/fieldtools.h"
#include "editor/tools/nodesort.h"
#include "quendle/model/dtd.h"
#include "quendle/model/structurebuild.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/sort/sortregistry.h"
#include "quendle/sort/sortwindows.h"
#include "quendle/xml/nativexml.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{
std::string Quoted(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The standard output of a shell command; `status` gets its exit status.
std::string Output(const std::string& cmd, int* status = nullptr)
{
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        const int rc = pclose(p);
        if (status)
            *status = rc;
    } else if (status) {
        *status = -1;
    }
    return out;
}

const std::string kScript = std::string(ZD_SOURCE_DIR) + "/tests/editor/tools/fixtures/field_dictionary.py";

class FieldToolsOutsideTest : public EditingTest
{
protected:
    std::unique_ptr<zsTempFolder> tmp;
    std::unique_ptr<zcDocument> fx{new zcDocument};
    std::string fixture;

    void SetUp() override
    {
        EditingTest::SetUp();
        ASSERT_EQ(std::system("/usr/bin/python3 -c 'import lxml, icu' && xmllint --version >/dev/null 2>&1"), 0)
            << "python3-lxml, python3-icu and xmllint are needed (scripts/install-deps)";
        tmp = std::make_unique<zsTempFolder>("fieldtools-outside");
        // The structure part comes from an empty dictionary of the default structure with its
        // lists; examples hold text of their own.
        doc->CreatePOSAndLabelLists();
        zEnsureElementAllowsPCDATA(doc.get(), Elem(L"Example"));
        const std::string structure = zToUTF8(*tmp / L"structure.xml");
        fixture = zToUTF8(*tmp / L"fixture.xml");
        ASSERT_TRUE(zWriteNativeXMLFile(doc.get(), zFromUTF8(structure)));
        const std::string cmd = "/usr/bin/python3 " + Quoted(kScript) + " write " + Quoted(structure) + " " + Quoted(fixture);
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        Load();
    }
    // Reads the fixture into a fresh document, made the current one.
    void Load()
    {
        zApp()->AppSetDoc(nullptr);
        fx = std::make_unique<zcDocument>();
        fx->CreateDoc(L"Zedra");
        std::vector<std::wstring> errors;
        zsNativeXMLReadRequest read;
        read.pDoc = fx.get();
        read.pErrors = &errors;
        ASSERT_EQ(zReadNativeXMLFile(read, zFromUTF8(fixture)), 0);
        ASSERT_TRUE(errors.empty()) << zToUTF8(errors[0]);
        ASSERT_TRUE(fx->GetDictionary() && fx->GetDictionary()->GetLanguage(0));
        ASSERT_EQ(fx->GetDictionary()->GetLanguage(0)->GetNumEntries(), 5);
        zApp()->AppSetDoc(fx.get());
    }
    void TearDown() override
    {
        zApp()->AppSetDoc(nullptr);
        EditingTest::TearDown();
    }
    zcElement* FxElem(const wchar_t* name) { return fx->GetDTD()->FindElementByName(name); }
    std::vector<zcEntry*> Entries() { return zFieldToolWorkList(fx.get(), nullptr, false); }

    // Exports the document and compares every line Python expects for `tool` with what xmllint
    // reads from the export.
    void ExpectExportAsPythonComputes(const std::string& tool, const std::string& locale = "root")
    {
        const std::string exported = zToUTF8(*tmp / L"export.xml");
        std::wstring error;
        ASSERT_TRUE(zWriteNativeXMLFile(fx.get(), zFromUTF8(exported), {}, &error)) << zToUTF8(error);
        int status = 0;
        const std::string expected =
            Output("/usr/bin/python3 " + Quoted(kScript) + " expect " + tool + " " + Quoted(fixture) + " " + locale, &status);
        ASSERT_EQ(status, 0) << expected;
        std::istringstream lines(expected);
        int checked = 0;
        for (std::string line; std::getline(lines, line);) {
            const size_t tab = line.find('\t');
            ASSERT_NE(tab, std::string::npos) << line;
            const std::string xpath = line.substr(0, tab), want = line.substr(tab + 1);
            int rc = 0;
            std::string got = Output("xmllint --nonet --xpath " + Quoted(xpath) + " " + Quoted(exported) + " 2>&1", &rc);
            // xmllint ends a result with a line break.
            if (!got.empty() && got.back() == '\n')
                got.pop_back();
            EXPECT_EQ(rc, 0) << xpath << ": " << got;
            EXPECT_EQ(got, want) << xpath;
            ++checked;
        }
        EXPECT_GT(checked, 0) << "Python expected nothing for " << tool;
    }
};

TEST_F(FieldToolsOutsideTest, CopyFieldExtractsFromGreekHanAndLatinTexts)
{
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "appending" : "keeping values");
        if (append)
            Load();
        zsCopyFieldJob job;
        job.pElement = FxElem(L"Lemma");
        job.pAttribute = job.pElement->FindAttributeByName(L"Etymology");
        job.aQueries = {L"Sense/TE"};
        job.sRegexExtract = L"(\\w)\\w*(\\w)";
        job.bAppend = append;
        const zsFieldToolRun run = zCopyFieldOverEntries(fx.get(), Entries(), job, nullptr);
        EXPECT_EQ(run.nRefused, 0);
        ExpectExportAsPythonComputes(append ? "append" : "copy");
    }
}

TEST_F(FieldToolsOutsideTest, SplitFieldCutsOutsideParenthesesAndQuotes)
{
    zsSplitFieldJob job;
    job.pElement = FxElem(L"TE");
    job.aAttributes = {nullptr};
    job.sSeparators = L", {|}; ";
    job.bRespectParentheses = true;
    job.bRespectQuotes = true;
    const zsFieldToolRun run = zSplitFieldOverEntries(fx.get(), Entries(), job, nullptr);
    EXPECT_EQ(run.nRefused, 0);
    EXPECT_GT(run.nChangedEntries, 0);
    ExpectExportAsPythonComputes("split");
}

TEST_F(FieldToolsOutsideTest, AttributeToTextKeepsEscapedCharactersAndJoinsListLabels)
{
    zcElement* example = FxElem(L"Example");
    zcElement* sense = FxElem(L"Sense");
    zEnsureElementAllowsPCDATA(fx.get(), sense);
    ASSERT_TRUE(example->AllowsPCDATA());
    zsFieldToolRun a = zConvertAttributeToTextOverEntries(fx.get(), Entries(), example,
                                                          example->FindAttributeByName(L"Sentence"), nullptr);
    zsFieldToolRun b =
        zConvertAttributeToTextOverEntries(fx.get(), Entries(), sense, sense->FindAttributeByName(L"Usage"), nullptr);
    EXPECT_EQ(a.nRefused + b.nRefused, 0);
    ExpectExportAsPythonComputes("text");
}

TEST_F(FieldToolsOutsideTest, NodeSortFollowsTheSectionsLocaleCollation)
{
    static zcSortRegistry registry;
    static const bool registered = zRegisterLocaleSort(&registry);
    ASSERT_TRUE(registered);
    // Swedish puts å, ä, ö after z; Chinese orders Han by reading, not by code point.
    for (const char* tag : {"sv", "zh", "el"}) {
        SCOPED_TRACE(tag);
        Load();
        zcSortMethod* method = zAddSortMethod(fx.get(), zGetLocaleSortGUID(), zFromUTF8(tag), &registry);
        ASSERT_TRUE(method && method->GetSort());
        ASSERT_TRUE(static_cast<zcSortWindows*>(method->GetSort())->SetLanguageTag(tag));
        zSortMethodReconfigured(fx.get(), method);
        ASSERT_TRUE(zSetSectionSortMethod(fx.get(), 0, method));

        zsNodeSortSettings s;
        s.sElement = L"Subentry";
        s.sAttribute = L"LemmaSign";
        s.bCurrentSectionOnly = false;
        zcNodeSortRun run(fx.get(), s, nullptr);
        ASSERT_EQ(run.Check(), zeNodeSortCheck::Ok);
        const std::vector<zcEntry*> changing = run.DryRun();
        EXPECT_EQ(changing.size(), 5u);
        EXPECT_EQ(run.Apply(changing).nRefused, 0);
        ExpectExportAsPythonComputes("sort", tag);
    }
}
} // namespace
