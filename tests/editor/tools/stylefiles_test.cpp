// Style sets written to text files and read back into the same or another document.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "editor/tools/stylefiles.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"

namespace
{

// A document with elements Head (attribute Label; children A, B) and A, B, under the given IDs,
// and one style set "Main" with default styles.
struct TestDoc
{
    // The IDs follow from the base: 310 gives Head 310, A 311, B 312 and Label 317. Another base
    // gives the same names under other IDs. The default styles come last, when the elements, the
    // attribute and the set they are made for are all in place.
    explicit TestDoc(moID base = 310)
    {
        doc.CreateDoc(L"Zedra");
        doc.CreateEmptyZedraDTD();
        zcDTD* dtd = doc.GetDTD();
        head = Add(dtd, base, L"Head");
        a = Add(dtd, base + 1, L"A");
        b = Add(dtd, base + 2, L"B");
        label = new zcAttribute(head);
        label->SetID(base + 7);
        label->SetName(L"Label");
        head->AddAttribute(label);
        head->AddChildElement(a, CHILD_ZEROORMORE, 0);
        head->AddChildElement(b, CHILD_ZEROORMORE, 0);
        main = new zcStyles(L"Main");
        doc.AddStyleSet(main);
        zCreateDefaultStyles(&doc, main);
    }
    static zcElement* Add(zcDTD* dtd, moID id, const wchar_t* name)
    {
        auto* e = new zcElement(nullptr);
        e->SetID(id);
        e->SetName(name);
        // EXPECT is used because ASSERT returns without a value and so does not compile in a
        // function that returns one.
        EXPECT_TRUE(dtd->AddElementLoad(e));
        return e;
    }
    // Every set's styles (by name) and orders, as the file writes them: the document's state.
    std::string State() const { return zStyleFileText(zAllStyleSets(doc)); }

    zcDocument doc;
    zcElement *head = nullptr, *a = nullptr, *b = nullptr;
    zcAttribute* label = nullptr;
    zcStyles* main = nullptr;
};

// Styles made to differ from the defaults: colours, a text with line breaks, quotes and commas,
// a hidden and moved order item.
void Restyle(TestDoc& t, zcStyles* set, const wchar_t* colour)
{
    set->FindElementStyle(t.head)->SetColourF(colour);
    // Holds both kinds of line break, a comma and quotes, the characters that could split or end a
    // quoted field in the file. LF and CRLF must come back as they were, not turned into one
    // another.
    set->FindElementStyle(t.head)->sBeforeI = L"first\nsecond, \"quoted\"\r\nthird";
    set->FindAttributeStyle(t.head, t.label)->SetColourB(L"AABBCC");
    set->FindElementStyle(t.a)->nB = 1;
    zcElementOrderItems* items = set->GetOrder()->GetOrderElement(t.head);
    // Needs at least one item, or the last index would wrap. Head starts as @Label, A, B, so the
    // swap gives B, A, @Label, and the next line hides B.
    items->SwopItems(0, items->GetNumOrderItems() - 1);
    items->GetOrderItem(0)->SetVisible(false);
}

// Turns an element's output order into names that tests can compare, even between documents with
// different IDs. Attributes get an @ in front, text shows as #text and invisible items end in
// (hidden).
std::vector<std::string> OrderOf(const zcStyles* set, const zcElement* elem)
{
    std::vector<std::string> names;
    const zcElementOrderItems* items = set->GetOrder()->GetOrderElement(elem);
    for (unsigned i = 0; i < items->GetNumOrderItems(); ++i)
    {
        const zcOrderItem* it = items->GetOrderItem(i);
        std::string n = it->GetType() == ORDER_ELEMENT     ? zToUTF8(static_cast<const zcOrderElement*>(it)->pElement->GetName())
                        : it->GetType() == ORDER_ATTRIBUTE ? "@" + zToUTF8(static_cast<const zcOrderAttribute*>(it)->pAttribute->GetName())
                                                           : "#text";
        names.push_back(n + (it->IsVisible() ? "" : "(hidden)"));
    }
    return names;
}

std::filesystem::path TempDir()
{
    // The process ID and the test's name keep the folders of tests running side by side apart. It
    // must be called from within a running test, as there is no current test info otherwise.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("zd_stylefiles_" + std::to_string(::getpid()) + "_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(StyleFiles, SavedSetsLoadBackUnchangedIntoTheSameDocument)
{
    TestDoc t;
    Restyle(t, t.main, L"112233");
    t.doc.AddStyleSet(zCloneStyleSet(t.main, L"Print"));
    const std::string before = t.State();
    const std::string file = zStyleFileText(zAllStyleSets(t.doc));

    // Everything changed after saving comes back from the file.
    zcStyles* print = t.doc.GetStyleSet(1);
    // The changes cover both sets and each kind of content: a colour, a text, a number and an
    // item's visibility.
    t.main->FindElementStyle(t.head)->SetColourF(L"000000");
    t.main->FindElementStyle(t.head)->sBeforeI = L"";
    print->FindElementStyle(t.a)->nB = 0;
    t.main->GetOrder()->GetOrderElement(t.head)->GetOrderItem(0)->SetVisible(true);

    const zsStyleLoadResult r = zApplyStyleFileText(&t.doc, file);
    ASSERT_TRUE(r.bLoaded) << zToUTF8(r.sError);
    EXPECT_EQ(r.nSkipped, 0) << zToUTF8(zStyleLoadReport(r));
    EXPECT_EQ(r.nSets, 2);
    EXPECT_EQ(t.doc.GetStyleSet(0), t.main);  // the first set is updated in place
    // Compares both sets with their orders in one go, as the state is the very text the file would
    // hold.
    EXPECT_EQ(t.State(), before);
    // Checked on its own because a line break lost in writing would be missing from both state
    // texts, which would still be equal.
    EXPECT_EQ(t.main->FindElementStyle(t.head)->sBeforeI, L"first\nsecond, \"quoted\"\r\nthird");
}

// Items the file does not list keep their relative order before those it lists, which follow in
// file order.
TEST(StyleFiles, OrderItemsTheFileListsMoveToTheEndInFileOrder)
{
    TestDoc t;
    EXPECT_EQ(OrderOf(t.main, t.head), (std::vector<std::string>{"@Label", "A", "B"}));
    const std::string file = "$STYLES\n[Main]\n$ORDER\n"
                             "Element,\"Head\",\"A\",0\n"
                             "Attribute,\"Head\",\"Label\",1\n"
                             "$\n";
    // The default order is @Label, A, B. B is not listed and so comes first, then A, hidden by its
    // 0, then Label.
    const zsStyleLoadResult r = zApplyStyleFileText(&t.doc, file);
    ASSERT_TRUE(r.bLoaded);
    EXPECT_EQ(r.nOrderItems, 2);
    EXPECT_EQ(OrderOf(t.main, t.head), (std::vector<std::string>{"B", "A(hidden)", "@Label"}));
}

TEST(StyleFiles, ASecondDocumentWithOtherIDsTakesTheStylesByName)
{
    TestDoc from(310), to(900);
    Restyle(from, from.main, L"445566");
    // The file carries IDs from 310 up, while the target's start at 900, so only the names can
    // lead to the right elements.
    const zsStyleLoadResult r = zApplyStyleFileText(&to.doc, zStyleFileText(zAllStyleSets(from.doc)));
    ASSERT_TRUE(r.bLoaded);
    // No skipped line means that every line of the file found its target by name.
    EXPECT_EQ(r.nSkipped, 0) << zToUTF8(zStyleLoadReport(r));
    EXPECT_EQ(to.main->FindElementStyle(to.head)->GetColourF(), L"445566");
    EXPECT_EQ(to.main->FindAttributeStyle(to.head, to.label)->GetColourB(), L"AABBCC");
    EXPECT_EQ(to.main->FindElementStyle(to.a)->nB, 1);
    EXPECT_EQ(OrderOf(to.main, to.head), OrderOf(from.main, from.head));
}

// A header naming the first set updates it in place; one naming another set replaces it by a
// copy of the first set; a new name adds a copy. Three blocks load in file order.
TEST(StyleFiles, HeadersUpdateTheFirstSetReplaceAnotherAndAddNewOnes)
{
    TestDoc t;
    zcStyles* old = zCloneStyleSet(t.main, L"Old");
    old->FindElementStyle(t.b)->SetColourF(L"ABABAB");  // must not survive: replaced by a copy
    t.doc.AddStyleSet(old);
    t.doc.AddStyleSet(zCloneStyleSet(t.main, L"Kept"));
    const std::string file = "$STYLES\n[Main]\n0,0,A,\"v1\"\n$ORDER\n"
                             "$STYLES\n[Old]\n$ORDER\n"
                             "$STYLES\n[New]\n$ORDER\n$\n";
    // Set after Old and Kept were cloned, so this colour is found only in copies made during the
    // load. That tells a replaced Old from the one with ABABAB.
    t.main->FindElementStyle(t.b)->SetColourF(L"0000FF");  // the first set as copies see it
    const zsStyleLoadResult r = zApplyStyleFileText(&t.doc, file);
    ASSERT_TRUE(r.bLoaded);
    EXPECT_EQ(r.nSets, 3);
    // Three sets and one new name make four. The replaced Old is taken out and added again at the
    // end, so Main, Old, Kept becomes Main, Kept, Old, New.
    ASSERT_EQ(t.doc.GetNumStyleSets(), 4u);
    EXPECT_EQ(t.doc.GetStyleSet(0), t.main);
    EXPECT_EQ(std::wstring(t.doc.GetStyleSet(1)->GetName()), L"Kept");
    EXPECT_EQ(std::wstring(t.doc.GetStyleSet(2)->GetName()), L"Old");
    EXPECT_EQ(std::wstring(t.doc.GetStyleSet(3)->GetName()), L"New");
    EXPECT_EQ(t.doc.GetStyleSet(2)->FindElementStyle(t.b)->GetColourF(), L"0000FF");
    EXPECT_EQ(t.doc.GetStyleSet(3)->FindElementStyle(t.b)->GetColourF(), L"0000FF");
}

TEST(StyleFiles, LinesNamingWhatTheStructureLacksAreSkippedCountedAndTheRestLoads)
{
    TestDoc t;
    std::string file = "$STYLES\n[Main]\n";
    file += "1,0,Nowhere,\"v1\"\n";
    file += "1,2,Head|Nothing,\"v1\"\n";
    zcStyleElement style;
    style.SetColourF(L"ABCDEF");
    // The one good style line stands among the bad ones, to show that a skipped line does not stop
    // those after it.
    file += "1,0,Head," + zToUTF8(zEscapeCSVString(style.GetStyleAsCSVString())) + "\n";
    // All four order lines are to be skipped: an unknown child, an unknown parent, an unknown kind
    // of item and a text line that cannot be used here. The style line after the closing $ is
    // neither loaded nor counted.
    file += "$ORDER\nElement,\"Head\",\"Missing\",1\nElement,\"Nowhere\",\"A\",1\nOdd,\"Head\",\"A\",1\n"
            "PCDATA,\"Head\",\"pcdata\"\n$\n1,0,Head,\"v1\"\n";
    for (int i = 0; i < 25; ++i)
        file.insert(file.find("$ORDER"), "0,0,Gone" + std::to_string(i) + ",\"v1\"\n");
    const zsStyleLoadResult r = zApplyStyleFileText(&t.doc, file);
    ASSERT_TRUE(r.bLoaded);
    EXPECT_EQ(r.nStyles, 1);
    EXPECT_EQ(t.main->FindElementStyle(t.head)->GetColourF(), L"ABCDEF");
    // Two bad style lines, 25 for missing elements and four order lines make 31. The count runs
    // on, while the list of messages stops at 20.
    EXPECT_EQ(r.nSkipped, 2 + 25 + 4);
    ASSERT_EQ(r.aSkipped.size(), 20u);
    EXPECT_EQ(r.aSkipped[0], L"line 3: no element \"Nowhere\"");
    EXPECT_EQ(r.aSkipped[1], L"line 4: no attribute \"Nothing\" of \"Head\"");
    const std::wstring report = zStyleLoadReport(r);
    EXPECT_NE(report.find(L"31 line(s) were skipped (the first 20 listed)"), std::wstring::npos) << zToUTF8(report);
}

TEST(StyleFiles, AFileThatIsNoStyleFileIsRefusedAndNothingChanges)
{
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // Each text fails as a whole, before any line is applied. The last case shows that $STYLES
    // counts only as a line of its own.
    const std::vector<Case> cases = {
        {"not UTF-8", "$STYLES\n[Main]\n0,0,Head,\"v1,\xff\xfe\"\n$\n"},
        {"no $STYLES line", "[Main]\n1,0,Head,\"v1\"\n$\n"},
        {"empty", ""},
        {"$STYLES only inside a line", "x $STYLES\n[Main]\n"},
    };
    for (const Case& c : cases)
    {
        // A new document for each case, so that no case can hide a change made by an earlier one.
        TestDoc t;
        const std::string before = t.State();
        const zsStyleLoadResult r = zApplyStyleFileText(&t.doc, c.bytes);
        EXPECT_FALSE(r.bLoaded) << c.what;
        EXPECT_NE(r.sError.find(L"Nothing was changed"), std::wstring::npos) << c.what;
        EXPECT_EQ(t.State(), before) << c.what;
        EXPECT_EQ(t.doc.GetNumStyleSets(), 1u) << c.what;
    }
    TestDoc t;
    const zsStyleLoadResult missing = zLoadStyleFile(&t.doc, L"/nonexistent/folder/Styles.txt");
    EXPECT_FALSE(missing.bLoaded);
    EXPECT_NE(missing.sError.find(L"could not be read"), std::wstring::npos);
}

// The style lines are plain CSV records of four fields: another CSV reader gets the IDs, the
// name and the style's own text (line breaks as the marker) back intact.
TEST(StyleFiles, StyleLinesReadByPythonsCsvModuleGiveFourFieldsAndTheStyleText)
{
    TestDoc t;
    Restyle(t, t.main, L"112233");
    const auto dir = TempDir();
    const auto file = dir / "Styles.txt", expected = dir / "expected.txt", got = dir / "got.txt";
    std::wstring error;
    ASSERT_TRUE(zWriteStyleFile(file.wstring(), zStyleFileText(zAllStyleSets(t.doc)), error)) << zToUTF8(error);
    {
        // Binary mode keeps the bytes as written. The block closes the stream, so the file is
        // complete before it is read back.
        std::ofstream out(expected, std::ios::binary);
        for (unsigned i = 0; i < t.main->GetNumStyles(); ++i)
        {
            std::wstring text = t.main->GetStyle(i)->GetStyleAsCSVString();
            // Replaces each line feed by the marker, as the file does. The step of 15 is the
            // marker's length, so the search goes on behind it; a carriage return before the line
            // feed stays.
            for (size_t p = 0; (p = text.find(L'\n', p)) != std::wstring::npos;)
                text.replace(p, 1, zSTYLE_FILE_NEWLINE), p += 15;
            // The separator ends each style's text, so a difference between the two files cannot
            // be hidden by texts running together.
            out << zToUTF8(text) << "\x1e";
        }
    }
    // Splits at line feeds only and reads from the third line, after $STYLES and the set's header,
    // up to $ORDER. A row without exactly four fields fails the assert, which gives the script a
    // non-zero exit status.
    const std::string script =
        "import csv,sys\n"
        "lines=open(sys.argv[1],encoding='utf-8',newline='').read().split('\\n')\n"
        "rows=list(csv.reader(lines[2:lines.index('$ORDER')]))\n"
        "assert all(len(r)==4 for r in rows), rows\n"
        "open(sys.argv[2],'w',encoding='utf-8',newline='').write(''.join(r[3]+'\\x1e' for r in rows))\n";
    // The unnamed stream is closed at the end of this statement, so the script is on disk before
    // Python starts.
    std::ofstream(dir / "read.py") << script;
    // Needs python3 on the search path; the test fails without it.
    ASSERT_EQ(std::system(("python3 " + (dir / "read.py").string() + " " + file.string() + " " + got.string()).c_str()), 0);
    std::ifstream a(expected, std::ios::binary), b(got, std::ios::binary);
    // The extra brackets keep these from being read as function declarations, and {} is the
    // end-of-stream iterator.
    const std::string want((std::istreambuf_iterator<char>(a)), {}), have((std::istreambuf_iterator<char>(b)), {});
    EXPECT_EQ(have, want);
    // Proves that the sample really held line breaks, without which the comparison would say
    // nothing about the marker.
    EXPECT_NE(have.find("%%__newline__%%"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(StyleFiles, SavingReplacesTheFileWholeOrSaysWhyItCannot)
{
    TestDoc t;
    const auto dir = TempDir();
    const auto file = dir / "Styles.txt";
    // Longer than a bare write over its start would cover, so leftover bytes would show in the
    // comparison.
    std::ofstream(file) << "an older, much longer file than the one that replaces it\n";
    std::wstring error;
    const std::string text = zStyleFileText({t.main});
    ASSERT_TRUE(zWriteStyleFile(file.wstring(), text, error));
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), text);
    EXPECT_EQ(text.substr(0, 8), "$STYLES\n");
    EXPECT_EQ(text.substr(text.size() - 2), "$\n");
    // The folder "no" was never created, so the write has to fail and give its reason in error.
    EXPECT_FALSE(zWriteStyleFile((dir / "no" / "Styles.txt").wstring(), text, error));
    EXPECT_NE(error.find(L"could not be"), std::wstring::npos);
    std::filesystem::remove_all(dir);
}

}  // namespace
