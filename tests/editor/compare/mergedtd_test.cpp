// The structure-definition report and the structure and user merges of the compare window.
#include "editor/compare/mergedtd.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "compare_fixture.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/references.h"
#include "quendle/model/structurebuild.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/model/user.h"
#include "quendle/text/hex.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace {

/// A test dictionary with one style set holding a default style and order for every type.
struct zsDict : comparetest::zsDict
{
    // Clearing the dirty mark comes last, because adding the style set and its defaults are
    // themselves edits. A test that later finds the document dirty can then put that down to its
    // own steps.
    zsDict()
    {
        auto* set = new zcStyles(L"Default");
        doc->AddStyleSet(set);
        zCreateDefaultStyles(doc.get(), set);
        doc->ClearDirty();
    }
};

// Returns null when reading fails, so callers assert the pointer before using it; the collected
// error texts are dropped. The lock is declared after the document, so on the failure path it is
// released before the document is destroyed.
std::unique_ptr<zcDocument> ReadNative(const std::filesystem::path& path)
{
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest request;
    request.pDoc = doc.get();
    request.pErrors = &errors;
    zcDocumentWriteLock lock(doc.get());
    if (zReadNativeXMLFile(request, path.wstring()) != 0)
        return nullptr;
    return doc;
}

std::filesystem::path Sample()
{
    return std::filesystem::path(ZD_SOURCE_DIR) / "data/samples/sample.xml";
}

// A failed write is reported through EXPECT and whatever text was produced is still returned.
// Tests compare two of these strings to show that a document is unchanged down to the character.
std::string Export(zcDocument* doc)
{
    std::string out;
    EXPECT_TRUE(zWriteNativeXML(doc, out));
    return out;
}

// The process ID keeps test processes running side by side from sharing a file, and the stem
// separates the tests within one process. The file is not created here, and removing it is left to
// the caller.
std::filesystem::path TempFile(const char* stem)
{
    return std::filesystem::temp_directory_path() / (std::string(stem) + "-" + std::to_string(getpid()) + ".xml");
}

// Counts matches that do not overlap, since the search resumes behind each hit: "aa" in "aaaa"
// gives 2. The searched text must not be empty, or the position would never advance.
int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// The one row of the page whose label cell has `label` and whose current cell starts with `current`.
std::string RowOf(const std::string& page, const std::string& label, const std::string& current)
{
    // The first matching row wins. The value is looked for behind any ">" of the row, so a short
    // value such as "&nbsp;" can also match in the last cell; callers pick a label and value that
    // single out the row they mean.
    size_t at = 0;
    while ((at = page.find("<tr>", at)) != std::string::npos) {
        // The returned row stops before "</tr>", so its text ends with the "</td>" of the last
        // cell. If the end tag were absent, both positions become npos and the loop ends after
        // this row.
        const size_t end = page.find("</tr>", at);
        const std::string row = page.substr(at, end - at);
        at = end;
        if (row.find(">" + label + "</td>") != std::string::npos && row.find(">" + current) != std::string::npos)
            return row;
    }
    return std::string();
}

// Takes the text between the first "color:" and the next semicolon. For "color:red;" the semicolon
// is at 9, so the length is 9 - 0 - 6 = 3 and the result is "red". Later colours in the text are
// ignored, which lets callers pass a string that runs on past the row.
std::string Colour(const std::string& row)
{
    const size_t at = row.find("color:");
    return at == std::string::npos ? std::string() : row.substr(at + 6, row.find(';', at) - at - 6);
}

// Each document has its own element objects, so a pointer from one must not be used with the
// other. The ID constants let a test fetch the matching type from both.
zcElement* Elem(zcDocument* doc, moID id)
{
    return doc->GetDTD()->GetElementByID(id);
}

// Logs on an account that lacks the given privileges.
void LogOnWithout(zcDocument* doc, std::initializer_list<int> missing)
{
    // A new account starts with privileges, so the unwanted ones are taken away one by one. The
    // low iteration count makes hashing the password cheap.
    zcUserManager* users = doc->GetUserManager();
    users->SetHashIterations(1000);
    zcUser* user = users->AddUser(L"clerk", L"pw", L"A clerk", L"", nullptr);
    for (int privilege : missing)
        user->RemovePrivilege(privilege);
    users->SetEnabled(true);
    users->ForceLogon(user);
}

}  // namespace

// The colour depends on which side has a value: equal values are black even when both are empty, a
// value only in the other document is navy, one only in the current is green, and two different
// values are red.
TEST(CompareHelper, ColoursLabelStylesAndCellsFollowTheValues)
{
    struct Case
    {
        const wchar_t *label, *current, *other;
        int indent;
        const char *colour, *labelStyle, *currentCell, *otherCell;
    };
    // Indent 0 makes the label bold, while indent n pads it by n em. In the "Between" case "\r\n"
    // counts as one line break and a lone "\r" or "\n" as one each, so "1\n2\r3" becomes
    // "1<br>2<br>3". An empty value shows as "&nbsp;" so that its cell is not blank.
    const Case cases[] = {
        {L"elem", L"", L"", 0, "black", "font-weight:bold", "&nbsp;", "&nbsp;"},
        {L"elem", L"", L"x", 0, "navy", "font-weight:bold", "&nbsp;", "x"},
        {L"elem", L"x", L"", 1, "green", "padding-left:1em", "x", "&nbsp;"},
        {L"attr", L"x", L"x", 1, "black", "padding-left:1em", "x", "x"},
        {L"type", L"a", L"b", 2, "red", "padding-left:2em", "a", "b"},
        {L"Between", L"1\r\n2", L"1\n2\r3", 1, "red", "padding-left:1em", "1<br>2", "1<br>2<br>3"},
        {L"a<b", L"<i>&", L"\"q\"", 0, "red", "font-weight:bold", "&lt;i&gt;&amp;", "&quot;q&quot;"},
    };
    for (const Case& c : cases) {
        std::string page;
        zCompareHelper(page, c.label, c.current, c.other, false, c.indent);
        SCOPED_TRACE(page);
        EXPECT_EQ(page.rfind("<tr>", 0), 0u);
        EXPECT_EQ(page.substr(page.size() - 5), "</tr>");
        EXPECT_EQ(Colour(page), c.colour);
        EXPECT_NE(page.find(std::string("border-top:1px dotted #808080;") + c.labelStyle + "\">"), std::string::npos);
        const std::string cell = std::string(";border-left:1px dotted #808080;border-top:1px dotted #808080\">");
        // Both value cells share the same style prefix, so what follows tells them apart: the
        // current value must be followed by another cell, the other value by the end of the row.
        // Swapped columns would fail here.
        EXPECT_NE(page.find(cell + c.currentCell + "</td>" + "<td"), std::string::npos);
        EXPECT_NE(page.find(cell + c.otherCell + "</td></tr>"), std::string::npos);
        // The label cell and the two value cells each carry the colour, which makes three per row.
        EXPECT_EQ(Count(page, "color:" + std::string(c.colour)), 3);
    }
    // The label is escaped but keeps its line breaks.
    std::string page;
    // Unlike a value, a label gets no "<br>": its newline stays a plain newline while "<" is still
    // escaped.
    zCompareHelper(page, L"a\nb<", L"1", L"2", false, 0);
    EXPECT_NE(page.find(">a\nb&lt;</td>"), std::string::npos) << page;
}

// The fifth argument asks for equal values to be left out. The same pair is passed with and
// without it, so the flag alone decides whether a row appears.
TEST(CompareHelper, EqualValuesAreSkippedOnlyWhenAskedAndModifiersArePreformatted)
{
    std::string page;
    zCompareHelper(page, L"Bold", L"1", L"1", true, 1);
    EXPECT_TRUE(page.empty());
    zCompareHelper(page, L"Bold", L"1", L"1", false, 1);
    EXPECT_FALSE(page.empty());

    // Emptied so that the counts below see the modifier row alone.
    page.clear();
    // Skipping is on here, but the values differ, so the row is written. This label puts both
    // values in a "pre" block, hence the count of 2, and line breaks are still turned into "<br>"
    // inside it.
    zCompareHelper(page, L"LuaModifier", L"return 1\r\nend", L"return 2\rend", true, 1);
    EXPECT_EQ(Count(page, "<td valign=\"top\" width=\"40%\" style=\"max-width:40%;color:red;border-left:1px dotted "
                          "#808080;border-top:1px dotted #808080\"><pre style=\"font-size:0.8em;max-width:40%;"
                          "white-space:pre-wrap\">"),
              2);
    EXPECT_NE(page.find("return 1<br>end</pre></td>"), std::string::npos);
    EXPECT_NE(page.find("return 2<br>end</pre></td>"), std::string::npos);
}

// The expected numbers are computed from the structure definition instead of being written down,
// so the test still holds when the default structure gains or loses types.
TEST(CompareDTD, IdenticalDocumentsGiveOneBlackRowPerTypeAndNoDifferences)
{
    zsDict a, b;
    const std::string page = zcMergeDTD().DoCompareDTD(a.doc.get(), b.doc.get());
    zcDTD* dtd = a.doc->GetDTD();
    int attributes = 0;
    for (unsigned i = 0; i < dtd->GetNumElements(); ++i)
        attributes += int(dtd->GetElement(i)->GetNumAttributes());
    // The structure table ends at the first rule. Cutting there keeps rows of the style tables out
    // of the counts.
    const std::string structure = page.substr(0, page.find("<hr>"));
    EXPECT_EQ(Count(structure, ">elem</td>"), int(dtd->GetNumElements()));
    EXPECT_EQ(Count(structure, ">attr</td>"), attributes);
    // Detail rows such as the data type or text permission are written only where the documents
    // differ, so two equal documents must show none of them, nor any colour but black.
    for (const char* absent : {">AllowsPCDATA<", ">type<", "color:red", "color:navy", "color:green", ">STYLE<"})
        EXPECT_EQ(page.find(absent), std::string::npos) << absent;
    // One heading per element and style-set index in the element-style table.
    const std::string elementStyles = page.substr(page.find("<p>Element Styles</p>"));
    EXPECT_EQ(Count(elementStyles.substr(0, elementStyles.find("<hr>")), "<td colspan=3"),
              int(dtd->GetNumElements() * std::min(a.doc->GetNumStyleSets(), b.doc->GetNumStyleSets())));
    EXPECT_NE(page.rfind("</table></body></html>"), std::string::npos);
}

// Three differences are planted in the other document, and each must come out as its own row: a
// type that exists only there, a changed text permission and a changed data type.
TEST(CompareDTD, DifferencesShowAsTheirColouredRows)
{
    zsDict a, b;
    zcDocument* other = b.doc.get();
    // An element type only in the other document, text permission and a data type that differ.
    ASSERT_TRUE(AddElement(other, L"Extra<x", NODE_NODE, int(other->GetDTD()->GetNextTypeID()), 0) == nullptr)
        << "not an XML name";
    ASSERT_NE(AddElement(other, L"Extra", NODE_NODE, int(other->GetDTD()->GetNextTypeID()), 0), nullptr);
    zcElement* te = Elem(other, ELEMID_TE);
    // The value is set to the opposite of the current document's, not to a fixed one, so the two
    // differ whatever the default is.
    te->SetAllowPCDATA(!Elem(a.doc.get(), ELEMID_TE)->AllowsPCDATA());
    zcElement* entry = Elem(other, ELEMID_ENTRY);
    zcAttribute* attr = entry->GetAttribute(0);
    ASSERT_NE(attr, nullptr);
    // CDATA becomes NDATA and everything else becomes CDATA, so the type changes whatever it was
    // before.
    attr->SetType(attr->GetType() == ATTR_CDATA ? ATTR_NDATA : ATTR_CDATA);

    const std::string page = zcMergeDTD().DoCompareDTD(a.doc.get(), other);
    // The current document lacks the type, so its cell is the "&nbsp;" placeholder and the name
    // stands in the other cell.
    const std::string extra = RowOf(page, "elem", "&nbsp;");
    EXPECT_EQ(Colour(extra), "navy");
    EXPECT_NE(extra.find(">Extra</td>"), std::string::npos);
    // The other document's flag was flipped, so the current document shows the opposite letter:
    // when te now allows text there, the current cell is "n" and the other cell "Y".
    const std::string pcdata = RowOf(page, "AllowsPCDATA", te->AllowsPCDATA() ? "n" : "Y");
    EXPECT_EQ(Colour(pcdata), "red");
    const std::string theirs = te->AllowsPCDATA() ? ">Y</td>" : ">n</td>";
    // The row text ends with the last cell, so comparing its tail checks the other document's
    // column and not just some cell of the row.
    EXPECT_EQ(pcdata.substr(pcdata.size() - theirs.size()), theirs) << pcdata;
    EXPECT_EQ(Count(page, ">type</td>"), 1);
    // Steps back from the label to the start of its row. The string then runs to the end of the
    // page, but the first colour in it belongs to this row.
    const std::string type = page.substr(page.rfind("<tr>", page.find(">type</td>")));
    EXPECT_EQ(Colour(type), "red");
    EXPECT_NE(type.find("padding-left:2em"), std::string::npos);
    // Neither style table lists the element type the current document lacks.
    EXPECT_EQ(page.substr(page.find("<p>Element Styles</p>")).find(">Extra<"), std::string::npos);
}

// Three sets stand against two, so positions 0 and 1 are compared and the third set is left out.
// Names play no part in the pairing: "Web" is set against "Second".
TEST(CompareDTD, StyleSetsAreComparedByPositionUpToTheSmallerCount)
{
    zsDict a, b;
    zcDocument* current = a.doc.get();
    zcDocument* other = b.doc.get();
    current->AddStyleSet(current->GetStyleSet(0)->Clone(L"Web"));
    current->AddStyleSet(current->GetStyleSet(0)->Clone(L"Extra set"));
    other->AddStyleSet(other->GetStyleSet(0)->Clone(L"Second"));
    ASSERT_EQ(current->GetNumStyleSets(), 3u);
    ASSERT_EQ(other->GetNumStyleSets(), 2u);
    // A style only the current set 0 has, and a font that differs in set 1.
    zcElement* sense = Elem(current, ELEMID_SENSE);
    zcElement* sense2 = Elem(other, ELEMID_SENSE);
    // Makes sure the type has a style in this set, so that the removal below has something to
    // remove.
    if (!other->GetStyleSet(0)->FindElementStyle(sense2))
        other->GetStyleSet(0)->AddStyle(new zcStyleElement(sense2));
    current->GetStyleSet(0)->AddStyle(new zcStyleElement(sense));
    // After this the current document has a style for the type in set 0 and the other has none,
    // which must show as "(present)" against "(missing)".
    other->GetStyleSet(0)->RemoveElementCompletely(sense2);
    // The clones were taken before set 0 was altered, so set 1 still has its style for this type
    // on both sides. The font is then the planted difference at position 1.
    current->GetStyleSet(1)->FindElementStyle(sense)->sFont = L"Serif";
    other->GetStyleSet(1)->FindElementStyle(sense2)->sFont = L"Sans";

    const std::string page = zcMergeDTD().DoCompareDTD(current, other);
    const std::string elementStyles = page.substr(page.find("<p>Element Styles</p>"));
    const std::string table = elementStyles.substr(0, elementStyles.find("<hr>"));
    // One heading for each type at each of the two compared positions, whether or not anything
    // differs there.
    EXPECT_EQ(Count(table, "<td colspan=3"), int(current->GetDTD()->GetNumElements()) * 2);
    EXPECT_EQ(table.find("Extra set"), std::string::npos);
    const std::string present = RowOf(table, "STYLE", "(present)");
    EXPECT_EQ(Colour(present), "red");
    EXPECT_NE(present.find("font-weight:bold"), std::string::npos);
    EXPECT_NE(present.find(">(missing)</td>"), std::string::npos);
    EXPECT_EQ(Colour(RowOf(table, "Font", "Serif")), "red");
    // The single Font row is the one from set 1. The style missing in set 0 is reported by its
    // STYLE row and adds no Font row of its own.
    EXPECT_EQ(Count(table, ">Font</td>"), 1);
}

// The set name would break the page's markup if it were written as it is. With a document missing
// on either side the result is an empty string, not a page without rows.
TEST(CompareDTD, NamesAreEscapedAndAMissingDocumentGivesNoPage)
{
    zsDict a, b;
    a.doc->GetStyleSet(0)->SetName(L"<Print & web>");
    const std::string page = zcMergeDTD().DoCompareDTD(a.doc.get(), b.doc.get());
    EXPECT_EQ(page.find("<Print"), std::string::npos);
    EXPECT_NE(page.find("&lt;Print &amp; web&gt; : "), std::string::npos);
    EXPECT_TRUE(zcMergeDTD().DoCompareDTD(a.doc.get(), nullptr).empty());
    EXPECT_TRUE(zcMergeDTD().DoCompareDTD(nullptr, b.doc.get()).empty());
}

// The same file is read twice, which gives two independent documents of equal content. The export
// taken before the merge is the reference for the claim that nothing changed.
TEST(MergeDTD, TwoIdenticalDocumentsChangeNothing)
{
    std::unique_ptr<zcDocument> current = ReadNative(Sample()), other = ReadNative(Sample());
    ASSERT_TRUE(current && other);
    const std::string before = Export(current.get());
    zsMergeDTDSummary summary;
    EXPECT_TRUE(zcMergeDTD().DoMergeDTD(current.get(), other.get(), summary));
    EXPECT_FALSE(summary.bChanged);
    EXPECT_EQ(summary.nElementsAdded + summary.nAttributesAdded + summary.nListsAdded + summary.nListItemsAdded +
                  summary.nEntitiesAdded + summary.nStyleSetsAdded + summary.nStylesAdded + summary.nChildrenAdded +
                  summary.nOrderItemsAdded,
              0);
    // The two counters differ: copied counts styles written over, changed counts those where the
    // write made a difference. A merge of equal documents still copies, but must report no change.
    EXPECT_GT(summary.nStylesCopied, 0);
    EXPECT_EQ(summary.nStylesChanged, 0);
    EXPECT_EQ(Export(current.get()), before);
    // One updating and one copying line per style of every type the merge walks, in the log only.
    int attributeStyles = 0, elementStyles = 0;
    // The expected number of log lines follows from the walk: special types are skipped, and a
    // type counts once per style set for itself and once per set for each attribute. With 2 sets
    // and 3 attributes that is 2 element lines and 6 attribute lines.
    zcDTD* dtd = current->GetDTD();
    for (unsigned i = 0; i < dtd->GetNumElements(); ++i)
        if (!zIsSpecialElement(dtd->GetElement(i)->GetID())) {
            elementStyles += int(current->GetNumStyleSets());
            attributeStyles += int(current->GetNumStyleSets() * dtd->GetElement(i)->GetNumAttributes());
        }
    // The log is read through a static call that knows no document, so exact counts need a log
    // without lines from an earlier merge.
    const std::string log = zcLog::GetRecentLines(100000);
    EXPECT_EQ(Count(log, "Updating existing attr style"), attributeStyles);
    EXPECT_EQ(Count(log, "Copying attr style"), attributeStyles);
    EXPECT_EQ(Count(log, "(Updating existing elemstyle"), elementStyles);
    EXPECT_EQ(Count(log, "Copying elem style"), elementStyles);
    EXPECT_EQ(summary.nStylesCopied, attributeStyles + elementStyles);
    EXPECT_NE(zMergeDTDSummaryText(summary).find(L"nothing was changed"), std::wstring::npos);
}

// Follows a new type through every place that must know it: the definition, the styles of each
// set, the child list of its parent, the output order, and the saved file.
TEST(MergeDTD, AnElementTypeOnlyInTheOtherGetsANewIDAndAStyleInEverySet)
{
    std::unique_ptr<zcDocument> current = ReadNative(Sample()), other = ReadNative(Sample());
    ASSERT_TRUE(current && other);
    zcDTD* d2 = other->GetDTD();
    // Raise the other counter, so that its ID differs from the one the current document gives.
    d2->SetNextTypeID(d2->GetNextTypeID() + 50);
    // The element style of this type is looked up and changed in set 0 a few lines on, so this
    // call has to leave one there.
    zcElement* note = AddElement(other.get(), L"Note", NODE_NODE, int(d2->GetNextTypeID()), ELEMENTFLAG_PCDATA, true);
    ASSERT_NE(note, nullptr);
    zcAttribute* kind = AddElementAttribute(other.get(), note, L"Kind", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr,
                                            int(d2->GetNextTypeID()), 0);
    zcAttribute* level = AddElementAttribute(other.get(), note, L"Level", ATTR_NDATA, ATTRDEF_IMPLIED, nullptr,
                                             int(d2->GetNextTypeID()), 0);
    ASSERT_TRUE(kind && level);
    zcStyles* theirs = other->GetStyleSet(0);
    // An explicit style is added for Kind but not for Level. The merged document is still expected
    // to hold a style for both attributes in every set.
    theirs->AddStyle(new zcStyleAttribute(note, kind))->sColourF = L"AA0000";
    theirs->FindElementStyle(note)->sBetween = L"; ";
    // Being an allowed child and having a place in the output order are stored separately, so both
    // are set here and both are checked after the merge.
    Elem(other.get(), ELEMID_SENSE)->AddChildElement(note, CHILD_ZEROORMORE, 0);
    theirs->GetOrder()->AddElementOrderChild(Elem(other.get(), ELEMID_SENSE), note, true);

    // Read before the merge, since adding types moves the counter on. Note is the new element
    // type, and its ID must be this value and not the one it had in the other document.
    const moID expectedID = current->GetDTD()->GetNextTypeID();
    zsMergeDTDSummary summary;
    ASSERT_TRUE(zcMergeDTD().DoMergeDTD(current.get(), other.get(), summary));
    EXPECT_TRUE(current->IsDirty());
    zcElement* mine = current->GetDTD()->FindElementByName(L"Note");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->GetID(), expectedID);
    EXPECT_NE(mine->GetID(), note->GetID());
    ASSERT_EQ(mine->GetNumAttributes(), 2u);
    EXPECT_STREQ(mine->GetAttribute(0)->GetName(), L"Kind");
    EXPECT_STREQ(mine->GetAttribute(1)->GetName(), L"Level");
    EXPECT_EQ(mine->GetAttribute(1)->GetType(), ATTR_NDATA);
    EXPECT_TRUE(mine->AllowsPCDATA());
    for (unsigned k = 0; k < current->GetNumStyleSets(); ++k) {
        zcStyles* set = current->GetStyleSet(k);
        ASSERT_NE(set->FindElementStyle(mine), nullptr) << k;
        for (unsigned a = 0; a < mine->GetNumAttributes(); ++a)
            EXPECT_NE(set->FindAttributeStyle(mine, mine->GetAttribute(a)), nullptr) << k;
        // The style must point at this document's element. A pointer taken over from the other
        // document would be left hanging once that document is destroyed.
        EXPECT_EQ(set->FindElementStyle(mine)->pElement, mine);
    }
    EXPECT_EQ(current->GetStyleSet(0)->FindAttributeStyle(mine, mine->GetAttribute(0))->GetColourF(), L"AA0000");
    EXPECT_EQ(current->GetStyleSet(0)->FindElementStyle(mine)->GetBetween(), L"; ");
    zcElement* sense = Elem(current.get(), ELEMID_SENSE);
    EXPECT_GE(sense->GetChildIndexByID(mine->GetID()), 0);
    EXPECT_GE(current->GetOrderByIndex(0)->GetOrderElement(sense)->FindIndexElement(mine->GetID()), 0);
    EXPECT_EQ(summary.nElementsAdded, 1);
    EXPECT_EQ(summary.nAttributesAdded, 2);

    // Saved and read again: the new type, its styles and the entries, references and homonyms.
    const std::filesystem::path saved = TempFile("mergedtd");
    ASSERT_TRUE(zWriteNativeXMLFile(current.get(), saved.wstring()));
    std::unique_ptr<zcDocument> reread = ReadNative(saved);
    // Removed before the assertion, because a failing ASSERT leaves the test at once and the file
    // would stay behind.
    std::filesystem::remove(saved);
    ASSERT_TRUE(reread);
    zcElement* again = reread->GetDTD()->FindElementByName(L"Note");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetID(), expectedID);
    EXPECT_EQ(again->GetNumAttributes(), 2u);
    EXPECT_EQ(reread->GetStyleSet(0)->FindAttributeStyle(again, again->GetAttribute(0))->GetColourF(), L"AA0000");
    EXPECT_GE(Elem(reread.get(), ELEMID_SENSE)->GetChildIndexByID(again->GetID()), 0);
    // Entries, references and homonym numbers as the unmerged sample has them.
    std::unique_ptr<zcDocument> original = ReadNative(Sample());
    zcLanguage* s1 = original->GetDictionary()->GetLanguage(0);
    zcLanguage* s2 = reread->GetDictionary()->GetLanguage(0);
    ASSERT_EQ(s1->GetNumEntries(), s2->GetNumEntries());
    // The counters guard against an empty comparison: if the sample had no numbered homonyms or
    // references, the equalities in the loop would hold without showing anything.
    int homonyms = 0, refs = 0;
    for (int i = 0; i < s1->GetNumEntries(); ++i) {
        EXPECT_EQ(s1->GetEntry(i)->GetLemmaSignL(), s2->GetEntry(i)->GetLemmaSignL());
        EXPECT_EQ(s1->GetEntry(i)->GetHomNum(), s2->GetEntry(i)->GetHomNum());
        homonyms += s2->GetEntry(i)->GetHomNum() > 0 ? 1 : 0;
        std::vector<zcNode*> a, b;
        s1->GetEntry(i)->FindDescendantsOfElementType(ELEMID_REFERENCES, a);
        s2->GetEntry(i)->FindDescendantsOfElementType(ELEMID_REFERENCES, b);
        EXPECT_EQ(a.size(), b.size());
        refs += int(b.size());
    }
    EXPECT_GT(homonyms, 0) << "the sample has numbered homonyms";
    EXPECT_GT(refs, 0) << "the sample has references";
}

// The IDs of the two lists and their items are kept apart by offsets, so "formal" can only be
// recognised by its text. Matching by ID would add it a second time.
TEST(MergeDTD, ListItemsAreMatchedByTextAndNewSetsAreCreated)
{
    zsDict a, b;
    zcDocument* current = a.doc.get();
    zcDocument* other = b.doc.get();
    auto* mine = new zcAttrList(L"Register");
    mine->SetID(current->GetDTD()->AssignListID());
    mine->AddListItem(int(current->GetDTD()->AssignListID()), L"formal", true);
    // The pointer stays in use after this call: the checks below read the merged items through it,
    // so the merge must extend this list and not put another in its place.
    current->GetDTD()->AddAttrList(mine);
    auto* theirs = new zcAttrList(L"Register");
    theirs->SetID(other->GetDTD()->AssignListID() + 40);
    theirs->AddListItem(int(other->GetDTD()->AssignListID()) + 77, L"formal", true);
    theirs->AddListItem(int(other->GetDTD()->AssignListID()) + 78, L"slang", true);
    other->GetDTD()->AddAttrList(theirs);
    other->AddStyleSet(other->GetStyleSet(0)->Clone(L"Only theirs"));
    other->GetDTD()->AddEntity(L"newent", L"new value");

    zsMergeDTDSummary summary;
    ASSERT_TRUE(zcMergeDTD().DoMergeDTD(current, other, summary));
    // Two items and not three: "formal" was matched to the existing one, and "slang" was appended
    // behind it.
    ASSERT_EQ(mine->GetNumItems(), 2u);
    EXPECT_STREQ(mine->GetItemText(0), L"formal");
    EXPECT_STREQ(mine->GetItemText(1), L"slang");
    EXPECT_EQ(summary.nListItemsAdded, 1);
    EXPECT_NE(current->GetDTD()->GetEntityByName(L"newent"), nullptr);
    zcStyles* created = nullptr;
    // The set is searched by name, so the test does not depend on where the merge puts it. A null
    // name is turned into an empty text first, since a string cannot be built from a null pointer.
    for (unsigned k = 0; k < current->GetNumStyleSets(); ++k)
        if (std::wstring(current->GetStyleSet(k)->GetName() ? current->GetStyleSet(k)->GetName() : L"") ==
            L"Only theirs")
            created = current->GetStyleSet(k);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(summary.nStyleSetsAdded, 1);
    // The new set holds a style and an order list for every element type of the first set.
    zcDTD* dtd = current->GetDTD();
    for (unsigned i = 0; i < dtd->GetNumElements(); ++i) {
        zcElement* e = dtd->GetElement(i);
        // A type without a style in the first set is passed over, and for orders the special types
        // are too, so the new set is only held to what the first set has.
        if (current->GetStyleSet(0)->FindElementStyle(e)) {
            EXPECT_NE(created->FindElementStyle(e), nullptr) << i;
        }
        if (!zIsSpecialElement(e->GetID()) && current->GetOrderByIndex(0)->GetOrderElement(e)) {
            EXPECT_NE(created->GetOrder()->GetOrderElement(e), nullptr) << i;
        }
    }
}

// Conflicts are settled for the current document: its data type and entity value stay. What it
// lacks, here an attribute type and a list item, is still added.
TEST(MergeDTD, ConflictsKeepTheCurrentDefinitionAndTheReopenedResultDiffersOnlyThere)
{
    std::unique_ptr<zcDocument> current = ReadNative(Sample()), other = ReadNative(Sample());
    ASSERT_TRUE(current && other);
    // The same attribute type with another data type in the other document.
    zcAttribute* mineAttr = Elem(current.get(), ELEMID_ENTRY)->GetAttribute(0);
    zcAttribute* theirAttr = Elem(other.get(), ELEMID_ENTRY)->GetAttribute(0);
    ASSERT_TRUE(mineAttr && theirAttr);
    const zeType mineType = mineAttr->GetType();
    theirAttr->SetType(mineType == ATTR_CDATA ? ATTR_NDATA : ATTR_CDATA);
    // An entity of the same name with another value, and one only the other has.
    ASSERT_TRUE(current->GetDTD()->AddEntity(L"zdabbr", L"ours"));
    ASSERT_TRUE(other->GetDTD()->AddEntity(L"zdabbr", L"theirs"));
    // A list both have, the other with one more item, behind an attribute type only the other has.
    auto* ours = new zcAttrList(L"Domains");
    ours->SetID(current->GetDTD()->AssignListID());
    ours->AddListItem(int(current->GetDTD()->AssignListID()), L"law", true);
    current->GetDTD()->AddAttrList(ours);
    auto* theirs = new zcAttrList(L"Domains");
    theirs->SetID(other->GetDTD()->AssignListID() + 30);
    // "medicine" stands before "law" here, while the current list holds only "law". The merged
    // list must read law, medicine: the existing item keeps its place and the new one goes to the
    // end.
    theirs->AddListItem(int(other->GetDTD()->AssignListID()) + 31, L"medicine", true);
    theirs->AddListItem(int(other->GetDTD()->AssignListID()) + 32, L"law", true);
    other->GetDTD()->AddAttrList(theirs);
    zcElement* sense2 = Elem(other.get(), ELEMID_SENSE);
    zcAttribute* domain = AddElementListAttribute(other.get(), sense2, L"Domain", L"Domains", ATTR_LIST,
                                                  ATTRDEF_IMPLIED, nullptr, int(other->GetDTD()->GetNextTypeID()), 0);
    ASSERT_TRUE(domain && domain->GetList() == theirs);
    zcStyleAttribute look;
    look.sColourF = L"336699";
    zAddStyleAttribute(other.get(), sense2, domain, look);

    zsMergeDTDSummary summary;
    ASSERT_TRUE(zcMergeDTD().DoMergeDTD(current.get(), other.get(), summary));
    EXPECT_EQ(mineAttr->GetType(), mineType) << "an existing attribute type keeps its data type";
    EXPECT_EQ(std::wstring(current->GetDTD()->GetEntityByName(L"zdabbr")->GetValue()), L"ours");
    // A kept entity is reported as name, own value and other value, so the user can see what was
    // not taken over. The summary text shows the same line, indented.
    EXPECT_EQ(summary.asEntitiesKept, (std::vector<std::wstring>{L"zdabbr: ours / theirs"}));
    EXPECT_NE(zMergeDTDSummaryText(summary).find(L"  zdabbr: ours / theirs\n"), std::wstring::npos);
    EXPECT_TRUE(summary.asAttributesWithoutList.empty());
    zcAttribute* merged = Elem(current.get(), ELEMID_SENSE)->FindAttributeByName(L"Domain");
    ASSERT_NE(merged, nullptr);
    // The same pointer is required, not just the same name: the new attribute type must be tied to
    // the current document's list, as the other's list belongs to a document with its own
    // lifetime.
    EXPECT_EQ(merged->GetList(), ours) << "the new attribute type uses this document's list of that name";
    ASSERT_EQ(ours->GetNumItems(), 2u);
    EXPECT_STREQ(ours->GetItemText(0), L"law");
    EXPECT_STREQ(ours->GetItemText(1), L"medicine");

    // Saved and read again, compared with the other: the kept data type is the one difference.
    const std::filesystem::path saved = TempFile("mergedtd-conflict");
    ASSERT_TRUE(zWriteNativeXMLFile(current.get(), saved.wstring()));
    std::unique_ptr<zcDocument> reread = ReadNative(saved);
    std::filesystem::remove(saved);
    ASSERT_TRUE(reread);
    zcAttribute* again = Elem(reread.get(), ELEMID_SENSE)->FindAttributeByName(L"Domain");
    ASSERT_TRUE(again && again->GetList());
    EXPECT_EQ(std::wstring(again->GetList()->GetName()), L"Domains");
    EXPECT_EQ(again->GetList()->GetNumItems(), 2u);
    EXPECT_EQ(std::wstring(reread->GetDTD()->GetEntityByName(L"zdabbr")->GetValue()), L"ours");
    // The entity values differ as well, and so does the item order of the list, yet one red row is
    // expected. The page therefore does not report those two.
    const std::string page = zcMergeDTD().DoCompareDTD(reread.get(), other.get());
    EXPECT_EQ(Count(page, "color:navy"), 0);
    EXPECT_EQ(Count(page, "color:green"), 0);
    EXPECT_EQ(Count(page, "color:red"), 3) << "one red row of three cells";
    EXPECT_EQ(Colour(page.substr(page.rfind("<tr>", page.find(">type</td>")))), "red");
}

// No type, list or entity is new here, so only the changed looks can mark the document. This
// guards the case where a merge brings nothing but styles.
TEST(MergeDTD, StylesTakenFromTheOtherAreAChangeThatIsSaved)
{
    std::unique_ptr<zcDocument> current = ReadNative(Sample()), other = ReadNative(Sample());
    ASSERT_TRUE(current && other);
    zcElement* sense2 = Elem(other.get(), ELEMID_SENSE);
    zcElement* entry2 = Elem(other.get(), ELEMID_ENTRY);
    zcStyles* set2 = other->GetStyleSet(0);
    // The sample must have both styles, since they are dereferenced just below. Asserting here
    // turns an unsuitable sample into a clear failure instead of a crash.
    ASSERT_TRUE(set2->FindElementStyle(sense2) && entry2->GetNumAttributes() > 0 &&
                set2->FindAttributeStyle(entry2, entry2->GetAttribute(0)));
    // The attribute is found again by name in the current and in the reread document, because its
    // object belongs to the other document.
    const std::wstring attrName = entry2->GetAttribute(0)->GetName();
    set2->FindElementStyle(sense2)->sColourF = L"112233";
    set2->FindAttributeStyle(entry2, entry2->GetAttribute(0))->sFont = L"Merged Serif";
    current->ClearDirty();

    zsMergeDTDSummary summary;
    ASSERT_TRUE(zcMergeDTD().DoMergeDTD(current.get(), other.get(), summary));
    zcElement* entry = Elem(current.get(), ELEMID_ENTRY);
    zcAttribute* attr = entry->FindAttributeByName(attrName.c_str());
    EXPECT_EQ(current->GetStyleSet(0)->FindElementStyle(Elem(current.get(), ELEMID_SENSE))->GetColourF(), L"112233");
    EXPECT_EQ(current->GetStyleSet(0)->FindAttributeStyle(entry, attr)->GetFont(), L"Merged Serif");
    EXPECT_TRUE(summary.bChanged);
    // One element style and one attribute style were altered. The copied count is higher, as
    // untouched styles are copied too.
    EXPECT_EQ(summary.nStylesChanged, 2);
    EXPECT_GT(summary.nStylesCopied, summary.nStylesChanged);
    EXPECT_TRUE(current->IsDirty()) << "otherwise closing the dictionary drops the styles taken over";
    EXPECT_TRUE(current->m_bStylesChanged);
    EXPECT_EQ(zMergeDTDSummaryText(summary).find(L"nothing was changed"), std::wstring::npos);

    const std::filesystem::path saved = TempFile("mergedtd-styles");
    ASSERT_TRUE(zWriteNativeXMLFile(current.get(), saved.wstring()));
    std::unique_ptr<zcDocument> reread = ReadNative(saved);
    std::filesystem::remove(saved);
    ASSERT_TRUE(reread);
    zcElement* entryAgain = Elem(reread.get(), ELEMID_ENTRY);
    EXPECT_EQ(reread->GetStyleSet(0)->FindElementStyle(Elem(reread.get(), ELEMID_SENSE))->GetColourF(), L"112233");
    EXPECT_EQ(reread->GetStyleSet(0)
                  ->FindAttributeStyle(entryAgain, entryAgain->FindAttributeByName(attrName.c_str()))
                  ->GetFont(),
              L"Merged Serif");
}

// Text permission follows the other document, unlike a data type, which is kept. Entries that
// already hold text are not a reason to refuse; they are counted and reported.
TEST(MergeDTD, TextNoLongerAllowedIsTakenOutOfTheOrdersAndTheEntriesHoldingTextAreCounted)
{
    zsDict a, b;
    a.Add(L"bank", L"oever");
    a.Add(L"cat", L"kat");
    a.Add(L"dog", L"");
    zcDocument* current = a.doc.get();
    zcElement* te = Elem(current, ELEMID_TE);
    ASSERT_TRUE(te->AllowsPCDATA());
    // The second set gives the document two output orders, so the check covers more than the first
    // one.
    current->AddStyleSet(current->GetStyleSet(0)->Clone(L"Second"));
    Elem(b.doc.get(), ELEMID_TE)->SetAllowPCDATA(false);
    zsMergeDTDSummary summary;
    ASSERT_TRUE(zcMergeDTD().DoMergeDTD(current, b.doc.get(), summary));
    EXPECT_FALSE(te->AllowsPCDATA());
    for (unsigned k = 0; k < current->GetNumOrders(); ++k) {
        // An order may have no list for this type, and then there is nothing to check.
        zcElementOrderItems* items = current->GetOrderByIndex(k)->GetOrderElement(te);
        if (items) {
            EXPECT_LT(items->FindIndexPCDATA(), 0) << k;
        }
    }
    ASSERT_EQ(summary.aTextNoLongerAllowed.size(), 1u);
    EXPECT_EQ(summary.aTextNoLongerAllowed[0].first, te->GetName());
    // "dog" was added with an empty translation but still has a text node, so it counts: three
    // entries, not two.
    EXPECT_EQ(summary.aTextNoLongerAllowed[0].second, 3) << "every entry holds a text node in its translation";
    EXPECT_NE(zMergeDTDSummaryText(summary).find(std::wstring(te->GetName()) + L": 3"), std::wstring::npos);
}

TEST(MergeDTD, TextAllowedByTheOtherComesWithItsOrderItemInEverySet)
{
    zsDict a, b;
    zcDocument* current = a.doc.get();
    current->AddStyleSet(current->GetStyleSet(0)->Clone(L"Second"));
    zcElement* te = Elem(current, ELEMID_TE);
    // The permission and the order items are removed together, so the current document starts with
    // text neither allowed nor placed in either order.
    te->SetAllowPCDATA(false);
    for (unsigned k = 0; k < current->GetNumOrders(); ++k)
        current->GetOrderByIndex(k)->RemoveElementOrderPCDATA(te);
    zcElement* te2 = Elem(b.doc.get(), ELEMID_TE);
    ASSERT_TRUE(te2->AllowsPCDATA());
    // The other order must hold the text item, or the merge would have no position to take over.
    ASSERT_GE(b.doc->GetOrderByIndex(0)->GetOrderElement(te2)->FindIndexPCDATA(), 0);
    current->ClearDirty();

    zsMergeDTDSummary summary;
    ASSERT_TRUE(zcMergeDTD().DoMergeDTD(current, b.doc.get(), summary));
    EXPECT_TRUE(te->AllowsPCDATA());
    EXPECT_TRUE(summary.bChanged && current->IsDirty());
    EXPECT_TRUE(summary.aTextNoLongerAllowed.empty());
    // The other document has one set and the current two, so the second order has no partner at
    // its position and must get the text item all the same. Asserting the count keeps the loop
    // from passing over nothing.
    ASSERT_EQ(current->GetNumOrders(), 2u);
    for (unsigned k = 0; k < current->GetNumOrders(); ++k) {
        zcElementOrderItems* items = current->GetOrderByIndex(k)->GetOrderElement(te);
        ASSERT_NE(items, nullptr) << k;
        EXPECT_GE(items->FindIndexPCDATA(), 0) << "the text shows in set " << k;
    }
}

// The entry is created before the attribute type exists in its document. Its sense node must be
// able to take a value for the new attribute afterwards, and that value must survive saving and
// reading.
TEST(MergeDTD, NodesOfATypeThatGetsANewAttributeCanHoldItsValueOverASave)
{
    zsDict a, b;
    a.Add(L"bank", L"oever");
    zcElement* sense2 = Elem(b.doc.get(), ELEMID_SENSE);
    ASSERT_NE(AddElementAttribute(b.doc.get(), sense2, L"Register", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr,
                                  int(b.doc->GetDTD()->GetNextTypeID()), 0),
              nullptr);
    zsMergeDTDSummary summary;
    ASSERT_TRUE(zcMergeDTD().DoMergeDTD(a.doc.get(), b.doc.get(), summary));
    zcElement* sense = Elem(a.doc.get(), ELEMID_SENSE);
    zcAttribute* reg = sense->FindAttributeByName(L"Register");
    ASSERT_NE(reg, nullptr);
    std::vector<zcNode*> senses;
    a.section->GetEntry(0)->FindDescendantsOfElementType(ELEMID_SENSE, senses);
    ASSERT_EQ(senses.size(), 1u);
    senses[0]->SetAttributeS(reg, L"formal");
    EXPECT_EQ(std::wstring(senses[0]->GetAttributeS(reg)), L"formal");

    const std::filesystem::path saved = TempFile("mergedtd-attr");
    ASSERT_TRUE(zWriteNativeXMLFile(a.doc.get(), saved.wstring()));
    std::unique_ptr<zcDocument> reread = ReadNative(saved);
    std::filesystem::remove(saved);
    ASSERT_TRUE(reread);
    zcAttribute* again = Elem(reread.get(), ELEMID_SENSE)->FindAttributeByName(L"Register");
    ASSERT_NE(again, nullptr);
    // Emptied so that the count below covers the reread document alone and no node of the merged
    // one is used.
    senses.clear();
    reread->GetDictionary()->GetLanguage(0)->GetEntry(0)->FindDescendantsOfElementType(ELEMID_SENSE, senses);
    ASSERT_EQ(senses.size(), 1u);
    EXPECT_EQ(std::wstring(senses[0]->GetAttributeS(again)), L"formal");
}

// A refusal comes back as text, and an empty text means the merge may go ahead. The extra type in
// the other document makes a wrongly started merge visible.
TEST(MergeDTD, RefusalsComeFirstAndChangeNothing)
{
    zsDict a, b;
    AddElement(b.doc.get(), L"Extra", NODE_NODE, int(b.doc->GetDTD()->GetNextTypeID()), 0);
    zsMergeLock lock;
    EXPECT_EQ(zMergeDTDRefusal(a.doc.get(), nullptr, nullptr, lock), L"Need two documents");
    EXPECT_EQ(zMergeDTDRefusal(nullptr, b.doc.get(), nullptr, lock), L"Need two documents");
    EXPECT_TRUE(zMergeDTDRefusal(a.doc.get(), b.doc.get(), nullptr, lock).empty());
    LogOnWithout(a.doc.get(), {100});
    // Taken after the logon, so that the new account is not mistaken for a change made by the
    // refused merge. Privilege 100 is the one the structure merge asks for.
    const std::string before = Export(a.doc.get());
    EXPECT_EQ(zMergeDTDRefusal(a.doc.get(), b.doc.get(), nullptr, lock), L"Sorry, you do not have DTD edit privileges");
    EXPECT_FALSE(lock.bTook);
    EXPECT_EQ(Export(a.doc.get()), before);
    EXPECT_EQ(a.doc->GetDTD()->FindElementByName(L"Extra"), nullptr);
    // Unsaved entry deletions close the structure editor's gate.
    a.doc->GetUserManager()->GetUser(0)->SetPrivilege(100);
    a.doc->DeleteTreeFromDoc(a.Add(L"gone"));
    EXPECT_NE(zMergeDTDRefusal(a.doc.get(), b.doc.get(), nullptr, lock).find(L"DELETIONS"), std::wstring::npos);
}

// A merge that stops is not rolled back. What was added before the failure stays, and the document
// is marked as changed so that it can be saved.
TEST(MergeDTD, AnElementThatCannotBeAddedStopsTheMergeWithWhatWasAddedKeptAndMarked)
{
    zsDict a, b;
    zcDocument* current = a.doc.get();
    zcDTD* d2 = b.doc->GetDTD();
    b.doc->GetDTD()->AddEntity(L"before", L"kept");
    ASSERT_NE(AddElement(b.doc.get(), L"Fine", NODE_NODE, int(d2->GetNextTypeID()), 0), nullptr);
    // A name the structure builder refuses, as a damaged file could hold it.
    auto* bad = new zcElement(d2);
    bad->SetName(L"not a name");
    bad->SetID(d2->GetNextTypeID());
    ASSERT_TRUE(d2->AddElement(bad));
    current->ClearDirty();
    zsMergeDTDSummary summary;
    EXPECT_FALSE(zcMergeDTD().DoMergeDTD(current, b.doc.get(), summary));
    EXPECT_NE(summary.sStopped.find(L"not a name"), std::wstring::npos);
    EXPECT_NE(current->GetDTD()->FindElementByName(L"Fine"), nullptr);
    EXPECT_NE(current->GetDTD()->GetEntityByName(L"before"), nullptr);
    EXPECT_TRUE(current->IsDirty());
    EXPECT_TRUE(current->m_bDTDChanged);
    // A search from the end limited to position 0 succeeds only at the very start, so the reason
    // for stopping must open the summary.
    EXPECT_EQ(zMergeDTDSummaryText(summary).rfind(summary.sStopped, 0), 0u);
}

// Accounts are matched by name. A match takes full name, description and password from the other
// file but keeps its ID and privileges; a new account brings its data but no privileges; deleted
// accounts of the other file are ignored.
TEST(MergeUsers, ExistingAccountsKeepTheirIDAndNewOnesComeWithoutPrivileges)
{
    zsDict a, b;
    zcUserManager* mine = a.doc->GetUserManager();
    zcUserManager* theirs = b.doc->GetUserManager();
    mine->SetHashIterations(1000);
    theirs->SetHashIterations(1000);
    zcUser* admin = mine->AddUser(L"admin", L"old", L"Administrator", L"", nullptr);
    zcUser* ann = mine->AddUser(L"ann", L"annold", L"Ann", L"", nullptr);
    ann->RemovePrivilege(200);
    const uint32_t annID = ann->GetID();
    // In the other file ann has another ID, and bob's ID is free here.
    theirs->SetNextUserID(7);
    theirs->AddUser(L"bob", L"bobpw", L"Bob", L"from there", nullptr);
    theirs->AddUser(L"ann", L"annnew", L"Ann B.", L"moved", nullptr);
    // The ID is forced to collide with ann's, so the merge has to give carl another one. Keeping
    // it would make lookups by that ID ambiguous.
    theirs->AddUser(L"carl", L"carlpw", L"Carl", L"", nullptr)->SetID(annID);  // an ID in use here
    theirs->AddUser(L"dora", L"dorapw", L"Dora", L"", nullptr)->SetDeleted(true);
    // This account is deleted and has another password. If the merge took it over, the current
    // administrator's password would be replaced.
    theirs->AddUser(L"admin", L"stolen", L"Administrator", L"", nullptr)->SetDeleted(true);
    mine->SetEnabled(true);
    mine->ForceLogon(admin);

    zsMergeLock lock;
    EXPECT_TRUE(zMergeUsersRefusal(a.doc.get(), b.doc.get(), nullptr, lock).empty());
    const zsUserMergePlan plan = zPlanUserMerge(a.doc.get(), b.doc.get());
    EXPECT_EQ(plan.asAdded, (std::vector<std::wstring>{L"bob", L"carl"}));
    EXPECT_EQ(plan.asUpdated, (std::vector<std::wstring>{L"ann"}));
    const std::wstring question = zUserMergeQuestion(plan);
    for (const wchar_t* n : {L"bob", L"carl", L"ann"})
        EXPECT_NE(question.find(std::wstring(L"  ") + n + L"\n"), std::wstring::npos) << n;

    a.doc->ClearDirty();
    // Three accounts: bob and carl are added and ann is updated. The result equals the two lists
    // of the plan taken together.
    EXPECT_EQ(zMergeUsers(a.doc.get(), b.doc.get()), 3);
    EXPECT_TRUE(a.doc->IsDirty());
    EXPECT_TRUE(a.doc->m_bUsersChanged);
    EXPECT_EQ(ann->GetID(), annID) << "the stamps of ann's entries keep their owner";
    EXPECT_EQ(ann->GetFullname(), L"Ann B.");
    EXPECT_EQ(ann->GetDescription(), L"moved");
    EXPECT_TRUE(ann->CheckPassword(L"annnew"));
    EXPECT_FALSE(ann->HasPrivilege(200)) << "privileges stay as they were";
    EXPECT_TRUE(ann->HasPrivilege(100));
    zcUser* bob = mine->FindUserByName(L"bob");
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->GetID(), 7u);
    EXPECT_TRUE(bob->CheckPassword(L"bobpw"));
    EXPECT_FALSE(bob->HasPrivilege(100));
    EXPECT_FALSE(bob->HasPrivilege(200));
    zcUser* carl = mine->FindUserByName(L"carl");
    ASSERT_NE(carl, nullptr);
    EXPECT_NE(carl->GetID(), annID);
    // Looks from the other side: ann's ID must still lead to ann after carl was given a new one.
    EXPECT_EQ(mine->FindUserByID(annID), ann);
    EXPECT_TRUE(admin->CheckPassword(L"old")) << "a deleted account of the other file changes nothing";
    EXPECT_EQ(mine->FindUserByName(L"dora"), nullptr) << "nor comes back to life here";
    // The other file's hashes are taken as they are: no clear text in the saved file or the log.
    EXPECT_EQ(ann->GetPassword(), theirs->FindUserByName(L"ann")->GetPassword());
    EXPECT_EQ(bob->GetPassword(), theirs->FindUserByName(L"bob")->GetPassword());
    zsNativeXMLWriteOptions withAccounts;
    // The accounts block is wanted in the output, and the next check makes sure it is there.
    // Without it the search for clear text would prove nothing.
    withAccounts.bUsersAndSorting = true;
    std::string saved;
    ASSERT_TRUE(zWriteNativeXML(a.doc.get(), saved, withAccounts));
    ASSERT_NE(saved.find("<users data=\""), std::string::npos);
    const std::string log = zcLog::GetRecentLines(100000);
    // Hex digits may be written in either case, so the file text and the searched forms are both
    // lowered before comparing.
    const std::wstring savedLower = zStrToLower(zFromUTF8(saved));
    // A text as typed, and as the bytes of the hex-coded accounts block could hold it.
    const auto forms = [](const std::wstring& text) {
        const std::string utf8 = zToUTF8(text);
        const std::u16string utf16(text.begin(), text.end());
        return std::vector<std::wstring>{text, zStrToLower(zBinToHexUW(utf8.data(), utf8.size())),
                                         zStrToLower(zBinToHexUW(utf16.data(), utf16.size() * 2))};
    };
    // A counter-check for the search itself: a full name that must be in the block has to be found
    // in at least one form. Otherwise the missing passwords could simply mean the wrong encoding
    // was searched.
    int namesFound = 0;
    for (const std::wstring& form : forms(L"Carl"))
        namesFound += savedLower.find(zStrToLower(form)) != std::wstring::npos ? 1 : 0;
    ASSERT_GT(namesFound, 0) << "the search finds what the accounts block holds, a full name";
    for (const std::wstring clear : {L"annnew", L"bobpw", L"carlpw"})
        for (const std::wstring& form : forms(clear)) {
            EXPECT_EQ(savedLower.find(zStrToLower(form)), std::wstring::npos) << zToUTF8(form);
            EXPECT_EQ(log.find(zToUTF8(form)), std::string::npos) << zToUTF8(form);
        }
    const std::filesystem::path file = TempFile("mergeusers");
    ASSERT_TRUE(zWriteNativeXMLFile(a.doc.get(), file.wstring(), withAccounts));
    std::unique_ptr<zcDocument> reread = ReadNative(file);
    std::filesystem::remove(file);
    ASSERT_TRUE(reread);
    const zcUser* annAgain = reread->GetUserManager()->FindUserByName(L"ann");
    const zcUser* bobAgain = reread->GetUserManager()->FindUserByName(L"bob");
    ASSERT_TRUE(annAgain && bobAgain);
    EXPECT_EQ(annAgain->GetID(), annID);
    EXPECT_TRUE(annAgain->CheckPassword(L"annnew"));
    // The new password must replace the old one in the saved file, not be accepted beside it.
    EXPECT_FALSE(annAgain->CheckPassword(L"annold"));
    EXPECT_EQ(bobAgain->GetID(), 7u);
    EXPECT_TRUE(bobAgain->CheckPassword(L"bobpw"));
    // A second merge has nothing left to do.
    EXPECT_TRUE(zPlanUserMerge(a.doc.get(), b.doc.get()).Empty());
    EXPECT_EQ(zMergeUsers(a.doc.get(), b.doc.get()), 0);
}

// An other document without accounts is refused too, so bob is added before the privilege is
// tested. Otherwise the last refusal could come from having nothing to merge.
TEST(MergeUsers, WithoutTheAccountsRightTheMergeIsRefused)
{
    zsDict a, b;
    b.doc->GetUserManager()->SetHashIterations(1000);
    zsMergeLock lock;
    EXPECT_FALSE(zMergeUsersRefusal(a.doc.get(), b.doc.get(), nullptr, lock).empty()) << "nothing to merge";
    b.doc->GetUserManager()->AddUser(L"bob", L"pw", L"Bob", L"", nullptr);
    EXPECT_EQ(zMergeUsersRefusal(a.doc.get(), nullptr, nullptr, lock), L"Need two documents");
    // Privilege 200 is the one this merge needs, while the structure merge asks for 100. The clerk
    // keeps the rest, so the refusal depends on this one alone.
    LogOnWithout(a.doc.get(), {200});
    EXPECT_NE(zMergeUsersRefusal(a.doc.get(), b.doc.get(), nullptr, lock).find(L"privilege"), std::wstring::npos);
}
