/*
 * Builds new dictionaries through zBuildNewDocument and checks the result, along with the listing
 * of structure templates and the default settings. Each build test goes the same way: fill a
 * zsNewDocumentSettings, call CreateDoc on a zcDocument, then build into it; an empty template
 * path selects the default structure. Later tests export entries as text to compare the sense
 * numbering of the two structures, and cut the script attributes out of a template to see the
 * build put them back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <unistd.h>

#include "editor/shell/newdocument.h"
#include "editor/structure/docproperties.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/modeldefs.h"
#include "quendle/model/numbering.h"
#include "quendle/export/exportformatted.h"
#include "quendle/export/textgenerator.h"
#include "quendle/io/exportoptions.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

std::wstring Templates()
{
    return (fs::path(ZD_SOURCE_DIR) / "data/Templates").wstring();
}

// The listing takes regular files with the template extension, sorted by name, so the folder
// "folder.zddtd" and the file "c.txt" must both be left out. A folder that does not exist gives an
// empty list, not an error.
TEST(StructureTemplates, ListsOnlyTemplatesByName)
{
    const fs::path dir = fs::temp_directory_path() / "zd_templates_list";
    fs::remove_all(dir);
    fs::create_directories(dir / "folder.zddtd");
    std::ofstream(dir / "b.zddtd") << "x";
    std::ofstream(dir / "a.zddtd") << "x";
    std::ofstream(dir / "c.txt") << "x";
    const auto list = zListStructureTemplates(dir.wstring());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(fs::path(list[0]).filename(), "a.zddtd");
    EXPECT_EQ(fs::path(list[1]).filename(), "b.zddtd");
    EXPECT_TRUE(zListStructureTemplates((dir / "missing").wstring()).empty());
    fs::remove_all(dir);
}

TEST(NewDocument, DefaultsUseTheBilingualTemplate)
{
    const zsNewDocumentSettings s = zDefaultNewDocumentSettings(Templates());
    EXPECT_TRUE(s.bBilingual);
    EXPECT_EQ(fs::path(s.sTemplatePath).filename(), "Bilingual.zddtd");
    // Without a template folder the path stays empty, which a later build takes as a request for
    // the default structure.
    EXPECT_TRUE(zDefaultNewDocumentSettings(L"/no/such/folder").sTemplatePath.empty());
}

// One build to try: the number of sections, where the structure comes from, and the option flags
// given to both sections.
struct BuildCase
{
    bool bilingual;
    bool fromTemplate;
    int options;
};

class NewDocumentBuild : public ::testing::TestWithParam<BuildCase>
{
};

TEST_P(NewDocumentBuild, MakesTheAskedSections)
{
    const BuildCase& c = GetParam();
    zsNewDocumentSettings s;
    s.sName = L"Test";
    s.sDescription = L"About";
    s.sCopyright = L"(c)";
    s.bBilingual = c.bilingual;
    s.primary = {L"English", c.options, L"abc", L"en"};
    // A target the monolingual dictionary must ignore.
    s.target = {L"Lorvan", c.options, L"xyz", L"lv"};
    // Left empty otherwise, so that the build falls back to the default structure.
    if (c.fromTemplate)
        s.sTemplatePath = (fs::path(Templates()) / (c.bilingual ? "Bilingual.zddtd" : "Monolingual.zddtd")).wstring();
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    std::wstring error;
    ASSERT_TRUE(zBuildNewDocument(&doc, s, L"Zedra", error)) << std::string(error.begin(), error.end());
    zcDictionary* dict = doc.GetDictionary();
    ASSERT_NE(dict, nullptr);
    EXPECT_STREQ(dict->GetDatabaseName(), L"Test");
    EXPECT_STREQ(dict->GetCopyright(), L"(c)");
    // The target was filled in for both kinds, so a count of 1 shows that bBilingual decides and
    // not the presence of target data.
    ASSERT_EQ(dict->GetNumLanguages(), c.bilingual ? 2 : 1);
    EXPECT_EQ(dict->GetLanguage(0)->GetLanguageCode(), L"en");
    // The chosen code is the section's xml:lang from the start, with the default structure too
    // (otherwise the open-time upgrade adds it and tells the user about a document just made).
    EXPECT_EQ(zGetXMLLang(dict->GetLanguage(0)), L"en");
    EXPECT_STREQ(dict->GetLanguage(0)->GetAlphabetQuicklinks(), L"abc");
    if (c.bilingual) {
        EXPECT_STREQ(dict->GetLanguage(1)->GetName(), L"Lorvan");
        EXPECT_EQ(dict->GetLanguage(1)->GetLanguageCode(), L"lv");
        EXPECT_EQ(zGetXMLLang(dict->GetLanguage(1)), L"lv");
    }
    EXPECT_GT(doc.GetNumStyleSets(), 0u);
    // Filling in the name, sections and styles must not count as a change by the user.
    EXPECT_FALSE(doc.IsDirty());
}

// Both kinds are built from a template and from the default structure; the noun class option is
// tried with the bilingual default structure.
INSTANTIATE_TEST_SUITE_P(Kinds, NewDocumentBuild,
                         ::testing::Values(BuildCase{true, true, 0}, BuildCase{false, true, 0},
                                           BuildCase{true, false, LANG_NOUNCLASSES},
                                           BuildCase{false, false, 0}));

// A template path that is set but cannot be read is an error: the build does not fall back to the
// default structure, gives a reason and leaves the document without a dictionary.
TEST(NewDocument, AMissingTemplateFailsWithAReason)
{
    zsNewDocumentSettings s;
    s.sName = L"T";
    s.primary.sName = L"A";
    s.target.sName = L"B";
    s.sTemplatePath = L"/no/such/template.zddtd";
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    std::wstring error;
    EXPECT_FALSE(zBuildNewDocument(&doc, s, L"Zedra", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(doc.GetDictionary(), nullptr);
}

}  // namespace

namespace {

// The entry as the formatted text exporter writes it (what the preview's text copy shows).
std::wstring EntryText(zcDocument* doc, zcEntry* entry)
{
    // No filter, and incomplete entries included, so that the bare test entry is not left out of
    // the export; no hyperlinks, so that the result is plain text to search in.
    SExportOptions options;
    options.bUseFilter = false;
    options.bIncludeIncomplete = true;
    options.bHyperlink = false;
    auto exporter = std::make_unique<zcExportFormatted>();
    zcMemoryOutStream out;
    zcTextGenerator generator;
    generator.SetDoc(doc);
    exporter->SetTitle(L"");
    std::wstring text;
    // If Init fails the text stays empty, and the searches for the translations in the calling
    // test then fail.
    if (exporter->Init(out, options, &generator)) {
        exporter->SetLanguage(zGetNodeSection(entry));
        exporter->WriteArticle(entry);
        exporter->Done();
        text = zFromUTF8(out.GetString());
    }
    return text;
}

// An entry "run" with one sense per translation.
zcEntry* AddEntry(zcDocument* doc, const std::vector<std::wstring>& translations)
{
    // The cast relies on the document creating a zcEntry for ELEMID_ENTRY.
    auto* entry = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
    entry->SetLemmaSign(L"run");
    for (const std::wstring& t : translations) {
        zcNode* sense = doc->AllocateElementByID(ELEMID_SENSE);
        zcNode* te = doc->AllocateElementByID(ELEMID_TE);
        te->AddChildLast(doc->AllocateTextNodeWithValue(t));
        sense->AddChildLast(te);
        entry->AddChildLast(sense);
    }
    // Numbering comes last, once the senses are attached, because it depends on how many there
    // are: two get "1." and "2.", a single one gets none.
    doc->GetDictionary()->GetLanguage(0)->InsertEntry(entry);
    zFixAutoNumbering(entry);
    return entry;
}

}  // namespace

// A dictionary made from the default structure numbers its senses as the bilingual template
// does: "1." and "2." before two senses, no number before a single one.
TEST(NewDocument, TheDefaultStructureNumbersSensesAsTheTemplateDoes)
{
    // First index: 0 for the default structure, 1 for the template (the bool used as a number).
    // Second index: 0 for the entry with two senses, 1 for the entry with one.
    std::wstring texts[2][2];
    for (const bool fromTemplate : {false, true}) {
        zsNewDocumentSettings s = zDefaultNewDocumentSettings(Templates());
        if (!fromTemplate)
            s.sTemplatePath.clear();
        zcDocument doc;
        doc.CreateDoc(L"Zedra");
        std::wstring error;
        ASSERT_TRUE(zBuildNewDocument(&doc, s, L"Zedra", error));
        texts[fromTemplate][0] = EntryText(&doc, AddEntry(&doc, {L"hardloop", L"bestuur"}));
        texts[fromTemplate][1] = EntryText(&doc, AddEntry(&doc, {L"draf"}));
    }
    // The other styles of the two structures differ (the spaces between fields); the numbers do not.
    for (const bool fromTemplate : {false, true}) {
        SCOPED_TRACE(fromTemplate ? "template" : "default structure");
        const std::wstring& two = texts[fromTemplate][0];
        const std::wstring& one = texts[fromTemplate][1];
        EXPECT_NE(two.find(L"1. hardloop"), std::wstring::npos) << zToUTF8(two);
        EXPECT_NE(two.find(L"2. bestuur"), std::wstring::npos) << zToUTF8(two);
        EXPECT_EQ(two.find(L"3."), std::wstring::npos) << zToUTF8(two);
        EXPECT_EQ(one.find(L"1."), std::wstring::npos) << zToUTF8(one);
        // Guards the check before it: an empty export would also contain no "1.".
        EXPECT_NE(one.find(L"draf"), std::wstring::npos) << zToUTF8(one);
    }
}

// A structure template of the user's own from before sections carried scripts: the new
// dictionary's sections still get their search and click script attributes, and keep a script.
TEST(NewDocument, ATemplateWithoutSectionScriptsGivesTheSectionsThem)
{
    // Read as binary, so that the length bytes of the header and the line ends of the text arrive
    // unchanged.
    std::ifstream in(fs::path(Templates()) / "Bilingual.zddtd", std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file: a 14-byte header whose last four bytes are the length of the text that follows
    // (little-endian), then the text.
    ASSERT_GT(file.size(), 14u);
    const std::string header = file.substr(0, 14);
    std::string text = file.substr(14);
    const std::string names = "(SearchScript|ClickScript)";
    // Each attribute is described in four places, and one pattern removes each: the ATTLIST
    // declaration with the ATTDATA comment before it, the attribute type, the order item and the
    // style line.
    for (const std::string& pattern :
         {"<!-- ATTDATA [^>]*-->\\r?\\n<!ATTLIST Section " + names + "[^>]*>\\r?\\n",
          "<attributetype name=\"" + names + "\"[^>]*/>", "<order_item type=\"attribute\" name=\"" + names + "\"[^>]*/>",
          "<style type=\"attribute\" elementname=\"Section\" attributename=\"" + names + "\"[^\\n]*\\r?\\n"})
        text = std::regex_replace(text, std::regex(pattern), "");
    // If a pattern no longer fits the shipped template, the test stops here instead of passing on
    // a template that still has the attributes.
    ASSERT_EQ(text.find("SearchScript"), std::string::npos);
    ASSERT_EQ(text.find("ClickScript"), std::string::npos);
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("zd-oldtemplate-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path path = dir / "Old.zddtd";
    std::string newHeader = header;
    // The text is shorter now, so its length is written anew, lowest byte first. A length of 70000
    // (hex 11170) gives the bytes 70 11 01 00.
    for (int b = 0; b < 4; ++b)
        newHeader[10 + b] = static_cast<char>((text.size() >> (8 * b)) & 0xFF);
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the build reads it.
    std::ofstream(path, std::ios::binary) << newHeader << text;

    zsNewDocumentSettings s = zDefaultNewDocumentSettings(Templates());
    s.sTemplatePath = path.wstring();
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    std::wstring error;
    ASSERT_TRUE(zBuildNewDocument(&doc, s, L"Zedra", error)) << zToUTF8(error);
    zcElement* section = doc.GetDTD()->GetElementByID(ELEMID_SECTION);
    // The build itself must have added both attributes to the section type, as the template no
    // longer declares them.
    EXPECT_NE(section->FindAttributeByName(L"SearchScript"), nullptr);
    EXPECT_NE(section->FindAttributeByName(L"ClickScript"), nullptr);
    zcLanguage* first = doc.GetDictionary()->GetLanguage(0);
    first->SetSearchScript(L"function main() end");
    EXPECT_EQ(first->GetSearchScript(), L"function main() end");
    // Neither the added attributes nor the script set through the model marks the document as
    // changed.
    EXPECT_FALSE(doc.IsDirty());
    fs::remove_all(dir);
}
