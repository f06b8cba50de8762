// The node statistics report: its counts checked against the sample dictionary's native XML
// (counted here with a scanner of its own), its rows, indentation and escaping, the load of
// on-demand entries, the "NodeStats" interface and its menu items.
#include "editor/control/nodestats.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "editor/control/controller.h"
#include "quendle/model/dtd.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{
using zNameCounts = std::map<std::string, std::map<std::string, int>>;

/// Parent and child element names counted straight from the XML text, from the dictionary
/// element down (its parent counts as "ROOT").
void CountRawXML(const std::string& xml, zNameCounts& parents, zNameCounts& children)
{
    // The scan starts at the dictionary element, so anything written before it is not counted. The
    // stack holds the names of the elements still open, and its top is the parent of the next
    // start tag.
    size_t pos = xml.find("<Database");
    std::vector<std::string> stack;
    while (pos != std::string::npos && pos < xml.size()) {
        // A comment is passed over to its end before the next '<' is looked for, so markup inside
        // it is not counted. If either search finds nothing, pos becomes npos and the loop
        // condition ends the scan.
        if (xml.compare(pos, 4, "<!--") == 0) {
            pos = xml.find("-->", pos);
            pos = pos == std::string::npos ? pos : xml.find('<', pos);
            continue;
        }
        // An end tag closes the innermost open element. Its name is not compared with the stack,
        // so the count relies on well-formed XML. When the stack runs empty the dictionary element
        // itself has closed, and whatever follows is ignored.
        if (xml.compare(pos, 2, "</") == 0) {
            stack.pop_back();
            if (stack.empty())
                return;
            pos = xml.find('<', pos + 2);
            continue;
        }
        size_t end = pos + 1;
        // The cast matters for names and text in UTF-8: isspace is undefined for a negative char,
        // which is what a byte above 127 is where char is signed.
        while (end < xml.size() && !std::isspace(static_cast<unsigned char>(xml[end])) && xml[end] != '>' && xml[end] != '/')
            ++end;
        const std::string name = xml.substr(pos + 1, end - pos - 1);
        // The end of the tag, past quoted values.
        char quote = 0;
        // A '>' or a slash inside an attribute value must not end the tag. The variable quote
        // remembers which quote character opened the value, and only the same character closes it,
        // so an apostrophe in a double-quoted value changes nothing.
        while (end < xml.size() && (quote || xml[end] != '>')) {
            if (quote && xml[end] == quote)
                quote = 0;
            else if (!quote && (xml[end] == '"' || xml[end] == '\''))
                quote = xml[end];
            ++end;
        }
        // The index end now stands on the closing '>', so the character before it tells whether
        // the element is empty. An empty element is counted but not pushed, as no end tag will
        // come to pop it.
        const bool selfClosing = xml[end - 1] == '/';
        const std::string parent = stack.empty() ? "ROOT" : stack.back();
        // Both maps are filled from the same start tag: a Lemma inside a Section raises
        // parents["Lemma"]["Section"] and children["Section"]["Lemma"] by one each. The top
        // element has no parent, so it gets only its "ROOT" count and no place in children.
        ++parents[name][parent];
        if (!stack.empty())
            ++children[parent][name];
        if (!selfClosing)
            stack.push_back(name);
        // Text between tags is jumped over here, so it never gets into either map.
        pos = xml.find('<', end);
    }
}

/// The element-only part of the report's counts.
zNameCounts ElementsOnly(const zNameCounts& counts, const std::set<std::string>& elements)
{
    // Both names of a pair have to be element types; "ROOT" is let through as the inner name
    // because it stands for having no parent. An outer name whose inner names all drop out gets no
    // entry at all, so two filtered maps can be compared directly.
    zNameCounts out;
    for (const auto& [name, map] : counts)
        if (elements.count(name))
            for (const auto& [other, n] : map)
                if (elements.count(other) || other == "ROOT")
                    out[name][other] = n;
    return out;
}

// Takes in one sample file by two ways: through the reader into doc, and as plain text into xml.
// The report works on the first and CountRawXML on the second, so a count that agrees was reached
// independently.
class SampleStats : public ::testing::Test
{
protected:
    void SetUp() override
    {
        doc.CreateDoc(L"Zedra");
        zsNativeXMLReadRequest r;
        r.pDoc = &doc;
        r.pErrors = &errors;
        // A fatal failure in SetUp makes the test framework leave out the test body, so no test
        // runs on a document that was not read.
        ASSERT_EQ(zReadNativeXMLFile(r, zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.xml")), 0);
        std::ifstream in(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.xml", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        xml = ss.str();
        // The names are collected from the DTD after the read; this set decides which names
        // ElementsOnly keeps on both sides of a comparison.
        for (unsigned i = 0; i < doc.GetDTD()->GetNumElements(); ++i)
            elements.insert(zToUTF8(doc.GetDTD()->GetElement(i)->GetName()));
    }
    zcDocument doc;
    std::vector<std::wstring> errors;
    std::string xml;
    std::set<std::string> elements;
};
} // namespace

TEST_F(SampleStats, CountsOfTheWholeDocumentMatchItsNativeXML)
{
    zNameCounts rawParents, rawChildren;
    CountRawXML(xml, rawParents, rawChildren);
    // Guards against a comparison of nothing with nothing: if the text were empty, the raw maps
    // would be empty too. More than 300 entries in sections show that there is something to
    // compare.
    ASSERT_GT(rawParents["Lemma"]["Section"], 300);

    zsParentChildStats stats;
    // The 1 is the depth given to the node passed in. With the dictionary at 1, its sections come
    // out at 2 and their entries at 3, which the minimum depths below confirm.
    zCollectParentChildStats(doc.GetDictionary(), 1, stats);
    // The native XML writes cross-references as elements of its own ("reflemma"); they are not
    // element types of the structure, so both sides are compared over the structure's types.
    EXPECT_EQ(ElementsOnly(stats.mParents, elements), ElementsOnly(rawParents, elements));
    EXPECT_EQ(ElementsOnly(stats.mChildren, elements), ElementsOnly(rawChildren, elements));
    // This ties the test to the content of the sample: seven element types of the structure occur
    // in it. A change of the sample file may need a new number here.
    EXPECT_EQ(ElementsOnly(rawParents, elements).size(), 7u);
    EXPECT_EQ(stats.mMinDepth["Database"], 1);
    EXPECT_EQ(stats.mMinDepth["Section"], 2);
    EXPECT_EQ(stats.mMinDepth["Lemma"], 3);

    // The report's counted row of the entries names their parents with the raw count.
    const std::string page = zBuildParentChildStatsHTML(&doc, {doc.GetDictionary()});
    // The indent is four non-breaking spaces for each level of depth, so an entry at depth 3 has
    // twelve.
    const std::string lemmaRow = "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;Lemma</td><td>Section (" +
                                 std::to_string(rawParents["Lemma"]["Section"]) + ")</td>";
    EXPECT_NE(page.find(lemmaRow), std::string::npos) << page.substr(0, 3000);
    // A reverse search from position 0 can match only at the very start, so this tests a prefix:
    // the page has to begin with this head.
    EXPECT_EQ(page.rfind("<html>\n<head>\n<title>Tag Statistics</title>", 0), 0u);
}

// Collecting adds to the statistics it is given. It neither resets the maps nor passes over a node
// it has counted before, so two calls on one entry give exactly twice the counts of a single call.
TEST_F(SampleStats, TheSameEntryGivenTwiceCountsTwice)
{
    zcEntry* entry = doc.GetDictionary()->GetLanguage(0)->GetEntry(0);
    zsParentChildStats once, twice;
    zCollectParentChildStats(entry, 1, once);
    zCollectParentChildStats(entry, 1, twice);
    zCollectParentChildStats(entry, 1, twice);
    EXPECT_EQ(twice.mParents["Lemma"]["Section"], 2 * once.mParents["Lemma"]["Section"]);
}

namespace
{
// Adds nothing to the editing fixture; it only gives these tests a suite name of their own. The
// document, the two sections, the storage driver and helpers such as Entry and Child come from the
// base class.
class SmallStats : public EditingTest
{
};
} // namespace

TEST_F(SmallStats, OneEntryRowsAreIndentedByDepthAndNamesAreEscaped)
{
    zcEntry* entry = Entry(en, L"apple");
    zcNode* sense = Child(entry, ELEMID_SENSE);
    Text(Child(sense, ELEMID_DEFINITION), L"a fruit");
    // The name holds two characters that HTML reserves, and it must come out escaped in two
    // places: as a child in the row of the Sense and in its own row.
    zcElement* odd = NewElem(L"x<y&z");
    zcNode* strange = doc->AllocateElement(odd);
    sense->AddChildLast(strange);
    const std::string page = zBuildParentChildStatsHTML(doc.get(), {entry});
    // One level of indent. The entry is passed in by itself and so stands at depth 1: Lemma gets
    // one such block, Sense two, and Definition and the odd element three.
    const std::string nb = "&nbsp;&nbsp;&nbsp;&nbsp;";
    // The report names the entry's parent although only the entry was passed in, so the expected
    // row needs the element name of the section.
    const std::string section = zToUTF8(en->GetElementName());
    EXPECT_NE(page.find("<tr><td>" + nb + "Lemma</td><td>" + section + "</td><td>Sense</td></tr>"), std::string::npos)
        << page;
    EXPECT_NE(page.find("<tr><td>" + nb + nb + "Sense</td><td>Lemma</td><td>Definition, x&lt;y&amp;z</td></tr>"),
              std::string::npos);
    EXPECT_NE(page.find("<tr><td>" + nb + nb + nb + "Definition</td><td>Sense</td><td>"), std::string::npos);
    EXPECT_NE(page.find(nb + nb + nb + "x&lt;y&amp;z</td>"), std::string::npos);
    EXPECT_EQ(page.find("x<y"), std::string::npos);
    // Types of the structure that do not occur have no row; text appears only in the columns.
    EXPECT_EQ(page.find("<td>" + nb + "Example"), std::string::npos);
    // The page has rows in two forms: the ones above give plain names, this one adds the counts in
    // brackets.
    EXPECT_NE(page.find("Definition</td><td>Sense (1)</td><td>#text (1)</td>"), std::string::npos) << page;
}

TEST_F(SmallStats, ANodeWithoutParentCountsUnderROOT)
{
    // The node is never put into the tree, so it has no parent to be counted under, and the test
    // has to delete it itself.
    zcNode* loose = doc->AllocateElementByID(ELEMID_SENSE);
    zsParentChildStats stats;
    zCollectParentChildStats(loose, 1, stats);
    EXPECT_EQ(stats.mParents["Sense"]["ROOT"], 1);
    delete loose;
}

TEST_F(SmallStats, OnDemandEntriesAreLoadedFirstOrThePageSaysWhatItCovered)
{
    zcEntry* entry = Entry(en, L"apple");
    UseDriver(true);
    // With the driver in use, building the page asks it once to load everything. When the load
    // succeeds the page carries no note; when it fails, as further down, the page is still built
    // from what is in memory and says so.
    EXPECT_EQ(zBuildParentChildStatsHTML(doc.get(), {entry}).find("only the entries in memory"), std::string::npos);
    EXPECT_EQ(io.loadAllCalls, 1);
    io.loadAllResult = false;
    EXPECT_NE(zBuildParentChildStatsHTML(doc.get(), {entry}).find("only the entries in memory"), std::string::npos);
}

TEST_F(SmallStats, TheInterfaceAndItsMenuItems)
{
    CController controller;
    // The controller has to be initialised before the interface is looked up. The end of the test
    // shows the other side: after ControllerDone no menu items are made.
    controller.ControllerInit(false);
    zcEntry* entry = Entry(en, L"apple");
    zcNode* sense = Child(entry, ELEMID_SENSE);
    zcInterface* stats = zcInterfaceRegistry::FindNamedInterface("NodeStats");
    ASSERT_NE(stats, nullptr);
    std::vector<std::pair<std::wstring, std::string>> shown;
    // Takes the place of the window that would show the page. It writes to a local by reference,
    // so it is taken out again before the test ends.
    zSetNodeStatsPresenter([&](const std::wstring& title, const std::string& html) { shown.emplace_back(title, html); });
    // A method name the interface does not know returns 0 and shows nothing, while a known one
    // returns 1.
    EXPECT_EQ(stats->ICallMethodNew("Other", {zcVariant(static_cast<void*>(sense), "zcNode")}).GetInt(), 0);
    EXPECT_TRUE(shown.empty());
    // The first argument is a plain number and not a node; the call still reaches the node that
    // follows it.
    EXPECT_EQ(stats->ICallMethodNew("OccurringParentChild",
                                    {zcVariant(42), zcVariant(static_cast<void*>(sense), "zcNode")})
                  .GetInt(),
              1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, L"Occurring Parent Child Statistics");
    EXPECT_NE(shown[0].second.find("Sense</td><td>Lemma (1)</td>"), std::string::npos);

    std::vector<zsCommandNode> items;
    zNodeStatsOccurringParentChild(sense, items);
    ASSERT_EQ(items.size(), 5u);  // subtree, entry, section, document, the other section
    EXPECT_EQ(items[0].m_sLabel, L"[STATS] OCCURRING PARENT-CHILD (this node sub-tree)");
    // Each item carries the node to be counted as its first argument: here the entry that holds
    // the sense, and in the last item the other section.
    EXPECT_EQ(items[1].m_aVariantArgs[0].GetPointerSafe("zcNode"), entry);
    EXPECT_EQ(items[4].m_sLabel, L"[STATS] OCCURRING PARENT-CHILD (OTHER SECTION)");
    EXPECT_EQ(items[4].m_aVariantArgs[0].GetPointerSafe("zcNode"), af);
    items.clear();
    zNodeStatsOccurringParentChild(doc->GetDictionary(), items);
    EXPECT_EQ(items.size(), 1u);  // the dictionary: its own subtree only
    zSetNodeStatsPresenter({});
    controller.ControllerDone();
    items.clear();
    zNodeStatsOccurringParentChild(sense, items);
    EXPECT_TRUE(items.empty());  // no "NodeStats" registered
}
