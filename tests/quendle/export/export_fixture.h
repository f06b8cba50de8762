// The shipped sample dictionary read into a document, the sample file's entries counted
// independently of the model (straight from the XML text), and small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "quendle/io/exportoptions.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

inline std::string zTestSrc(const char* rel) { return std::string(ZD_SOURCE_DIR) + "/" + rel; }

inline std::string zTestReadFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::vector<std::string> zTestLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

/// One top-level entry of the sample file as the XML text says it.
struct zsSampleEntry
{
    std::string sLemma;  ///< UTF-8, unescaped
    int nHomNum = 0;
    bool bIncomplete = false;
    std::string sBody;   ///< the XML between the entry's tags
    int nSection = 0;
    std::string Headword() const { return nHomNum > 0 ? sLemma + " " + std::to_string(nHomNum) : sLemma; }
};

/// The entries of the sample file, read with regular expressions from its text.
inline std::vector<zsSampleEntry> zTestSampleEntries()
{
    std::string xml = zTestReadFile(zTestSrc("data/samples/sample.xml"));
    std::vector<zsSampleEntry> out;
    std::regex section("<Section [^>]*>");
    std::regex lemma("<Lemma [^>]*LemmaSign=\"([^\"]*)\" HomNum=\"(\\d+)\" Incomplete=\"(\\d)\"[^>]*>");
    // Section boundaries.
    std::vector<size_t> sectionStarts;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), section); it != std::sregex_iterator(); ++it)
        sectionStarts.push_back((size_t)it->position());
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), lemma); it != std::sregex_iterator(); ++it) {
        zsSampleEntry e;
        e.sLemma = zToUTF8(zUnescapeXMLCharacters(zFromUTF8((*it)[1].str())));
        e.nHomNum = std::stoi((*it)[2].str());
        e.bIncomplete = (*it)[3].str() == "1";
        size_t start = (size_t)it->position() + it->length();
        size_t end = xml.find("</Lemma>", start);
        e.sBody = xml.substr(start, end - start);
        for (size_t s = 0; s < sectionStarts.size(); ++s)
            if (sectionStarts[s] < (size_t)it->position())
                e.nSection = (int)s;
        out.push_back(e);
    }
    return out;
}

/// The sample dictionary, read through the native XML reader.
struct ExportSampleTest : ::testing::Test
{
    std::unique_ptr<zcDocument> doc{new zcDocument};
    std::filesystem::path dir;
    std::vector<zsSampleEntry> sample = zTestSampleEntries();

    void SetUp() override
    {
        doc->CreateDoc(L"Zedra");
        std::vector<std::wstring> errors;
        zsNativeXMLReadRequest r;
        r.pDoc = doc.get();
        r.pErrors = &errors;
        ASSERT_EQ(zReadNativeXMLFile(r, zFromUTF8(zTestSrc("data/samples/sample.xml"))), 0);
        // A parameterised test's name holds a '/': the folder is one level, so TearDown removes it whole.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir = std::filesystem::temp_directory_path() / ("zd_export_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        ASSERT_GT(sample.size(), 300u);
    }
    void TearDown() override
    {
        if (!std::getenv("ZD_KEEP_EXPORTS"))
            std::filesystem::remove_all(dir);
    }

    std::wstring Path(const char* name) const { return (dir / name).wstring(); }
    zcDictionary* Dict() const { return doc->GetDictionary(); }
    zcEntry* FindEntry(const wchar_t* lemma) const
    {
        for (int s = 0; s < Dict()->GetNumLanguages(); ++s)
            if (auto v = Dict()->GetLanguage(s)->FindEntries(lemma); !v.empty())
                return v.front();
        return nullptr;
    }
};
