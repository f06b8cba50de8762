/*
 * Exercises the application context: the one shared instance that zApp() and zZedraApp() both
 * reach, and local contexts that a test fills and inspects. A local context starts from a fresh
 * state, whereas the background-processing test works on the shared instance and so has to bring
 * its count back to zero. The later tests use the derived context, where setting or deleting the
 * document also clears the section records and the selected index. Protection there has two
 * sources: entries that were pushed, and the selected entry of a section.
 */
#include <gtest/gtest.h>

#include "assert_capture.h"
#include "quendle/runtime/appcontext.h"

// Opaque stand-ins: the context never dereferences these pointers.
class zcDocument
{
    int m_n = 0;
};
class zcIO
{
    int m_n = 0;
};
class zcNode
{
public:
    virtual ~zcNode() = default;
};
class zcEntry : public zcNode
{
};

namespace {

TEST(RuntimeAppContext, OneProcessWideContext)
{
    EXPECT_EQ(zApp(), zApp());
    // Both accessors must lead to one object, or state set through one would be missing when read
    // through the other.
    EXPECT_EQ(static_cast<zcAppContext*>(zZedraApp()), zApp());
}

TEST(RuntimeAppContext, CurrentDocumentAndDriver)
{
    zcAppContext ctx;
    zcDocument doc, other;
    zcIO io;
    EXPECT_EQ(ctx.GetCurrentDoc(), nullptr);
    EXPECT_EQ(ctx.GetCurrentIO(), nullptr);
    ctx.AppSetDoc(&doc);
    ctx.AppSetIO(&io);
    EXPECT_EQ(ctx.GetCurrentDoc(), &doc);
    EXPECT_EQ(ctx.GetDoc(), &doc);
    EXPECT_EQ(ctx.GetActiveDocument(), &doc);
    EXPECT_EQ(ctx.GetDocIO(&doc), &io);
    // The driver is tied to the current document: another document, or null, gets null and not the
    // current driver.
    EXPECT_EQ(ctx.GetDocIO(&other), nullptr);
    EXPECT_EQ(ctx.GetDocIO(nullptr), nullptr);
    // Clears the driver along with the document. Both objects live on the stack here, so the
    // context can only forget the pointers, not free them.
    ctx.AppDeleteDoc();
    EXPECT_EQ(ctx.GetCurrentDoc(), nullptr);
    EXPECT_EQ(ctx.GetCurrentIO(), nullptr);
}

TEST(RuntimeAppContext, BackgroundProcessingCountNests)
{
    AssertCapture asserts;
    // The instance is shared, so a count left above zero by an earlier test would make the checks
    // below meaningless; hence the fatal check.
    ASSERT_TRUE(zApp()->CanBackgroundProcess());
    {
        zcBackgroundProcessingLocker outer;
        {
            zcBackgroundProcessingLocker inner;
            EXPECT_FALSE(zApp()->CanBackgroundProcess());
        }
        // The inner locker took the count from 2 back to 1, which still forbids background work. A
        // plain flag would already be cleared here.
        EXPECT_FALSE(zApp()->CanBackgroundProcess());
    }
    EXPECT_TRUE(zApp()->CanBackgroundProcess());
    zApp()->AllowBackgroundProcess();  // unbalanced: reported, count stays at zero
    EXPECT_EQ(asserts.Count(), 1u);
    // One call must be enough to block. Had the unbalanced call moved the count to -1, this would
    // only bring it to 0 and the next check would fail.
    zApp()->PreventBackgroundProcess();
    EXPECT_FALSE(zApp()->CanBackgroundProcess());
    zApp()->AllowBackgroundProcess();
    EXPECT_TRUE(zApp()->CanBackgroundProcess());
}

TEST(RuntimeAppContext, LastActivityIsTheLiveMember)
{
    zcAppContext ctx;
    // Bound as a reference, so the assignment below writes into the context itself; a copy would
    // still show 0 after the new stamp.
    zcDateTime& when = ctx.GetLastActivity();
    EXPECT_TRUE(when.IsValid());  // construction counts as activity
    // Moves the stamp back to the epoch, so the current time is certain to be greater and the test
    // need not wait for the clock.
    when = zcDateTime::FromUnixMs(0);
    ctx.SetLastActivity();
    EXPECT_GT(when.GetUnixMs(), 0);  // the reference shows the new stamp
    EXPECT_EQ(&when, &ctx.GetLastActivity());
}

TEST(RuntimeAppContext, SwitchesAndFlags)
{
    zcAppContext ctx;
    EXPECT_FALSE(ctx.GetNoUserInteraction());
    ctx.SetNoUserInteraction(true);
    EXPECT_TRUE(ctx.GetNoUserInteraction());
    EXPECT_FALSE(ctx.IsHandlingFatalException());
    ctx.SetHandlingFatalException();
    EXPECT_TRUE(ctx.IsHandlingFatalException());
    ctx.SetAppName(L"Zedra");
    EXPECT_EQ(ctx.GetAppName(), L"Zedra");
}

TEST(RuntimeAppContext, ProtectedEntriesStack)
{
    zcAppContext ctx;
    zcEntry a, b;
    ctx.PushProtected(&a);
    ctx.PushProtected(&a);
    ctx.PushProtected(&b);
    EXPECT_TRUE(ctx.IsProtected(&a));
    // Reaches past b, which was pushed last: pops need not mirror the order of the pushes.
    EXPECT_TRUE(ctx.PopProtected(&a));
    EXPECT_TRUE(ctx.IsProtected(&a));  // pushed twice
    EXPECT_TRUE(ctx.PopProtected(&a));
    EXPECT_FALSE(ctx.IsProtected(&a));
    EXPECT_FALSE(ctx.PopProtected(&a));
    EXPECT_TRUE(ctx.IsProtected(&b));
    EXPECT_FALSE(ctx.IsProtected(nullptr));
}

TEST(RuntimeZedraAppContext, DocumentChangesResetTheSections)
{
    zcZedraAppContext ctx;
    zcDocument doc;
    zcNode section1, section2;
    zcEntry selected, other;
    // Has to come before the sections are added, because setting a document empties the list.
    ctx.AppSetDoc(&doc);
    ctx.aSections.push_back({&section1, &selected, nullptr});
    ctx.aSections.push_back({&section2, nullptr, nullptr});
    ctx.SetSelectedSection(1);
    EXPECT_EQ(ctx.nSelectedSection, 1);

    // The selected entry of any section counts as protected.
    EXPECT_TRUE(ctx.IsProtected(&selected));
    EXPECT_FALSE(ctx.IsProtected(&other));
    ctx.PushProtected(&other);
    EXPECT_TRUE(ctx.IsProtected(&other));
    // One pushed entry plus one selected entry; the second section has no selection and adds
    // nothing.
    EXPECT_EQ(ctx.GetNumProtected(), 2u);
    ctx.PopProtected(&other);

    ctx.AppDeleteDoc();
    EXPECT_TRUE(ctx.aSections.empty());
    EXPECT_EQ(ctx.nSelectedSection, -1);
    // Nothing was popped for this entry. Its protection came from the section record and went away
    // with it.
    EXPECT_FALSE(ctx.IsProtected(&selected));

    ctx.aSections.push_back({&section1, nullptr, nullptr});
    ctx.nSelectedSection = 0;
    // Setting a document resets the sections too, so records added while there was no document do
    // not carry over.
    ctx.AppSetDoc(&doc);
    EXPECT_TRUE(ctx.aSections.empty());
    EXPECT_EQ(ctx.nSelectedSection, -1);
}

// Two sections that swap places take their records (selected entries) along; the selected index
// follows its record, and a swap out of range changes nothing.
TEST(RuntimeZedraAppContext, SwappedSectionsKeepTheirRecords)
{
    // One swap of positions a and b with the selected index before and after. The rows marked as
    // swapped all exchange 0 and 2, which lets the checks below look at fixed positions; a row
    // that swaps others would need different checks.
    struct Case
    {
        int a, b, selectedBefore, selectedAfter;
        bool swapped;
    };
    // Swapping 0 and 2 turns selection 0 into 2 and 2 into 0, while 1 and -1 (none) stay. {1, 1}
    // leaves the list as it was, and {0, 3} and {-1, 0} name positions outside the three records.
    const Case cases[] = {
        {0, 2, 0, 2, true}, {2, 0, 0, 2, true}, {0, 2, 2, 0, true}, {0, 2, 1, 1, true},
        {0, 2, -1, -1, true}, {1, 1, 1, 1, false}, {0, 3, 0, 0, false}, {-1, 0, 0, 0, false},
    };
    zcNode s0, s1, s2, stranger;
    zcEntry e0, e1, e2;
    for (const Case& c : cases) {
        zcZedraAppContext ctx;
        ctx.aSections = {{&s0, &e0, nullptr}, {&s1, &e1, nullptr}, {&s2, &e2, &e2}};
        ctx.nSelectedSection = c.selectedBefore;
        ctx.SwapSections(c.a, c.b);
        SCOPED_TRACE(testing::Message() << c.a << "<->" << c.b << " selected " << c.selectedBefore);
        EXPECT_EQ(ctx.nSelectedSection, c.selectedAfter);
        EXPECT_EQ(ctx.aSections[0].pLanguage, c.swapped ? &s2 : &s0);
        EXPECT_EQ(ctx.aSections[2].pLanguage, c.swapped ? &s0 : &s2);
        // Compares by record, not by position: in whatever order, s0 must still come with e0, s1
        // with e1 and s2 with e2.
        for (const zcSection& record : ctx.aSections)
            EXPECT_EQ(record.pSelectedEntry, record.pLanguage == &s0 ? &e0 : record.pLanguage == &s1 ? &e1 : &e2);
        // Fatal because the next line dereferences the result.
        ASSERT_NE(ctx.FindSection(&s2), nullptr);
        EXPECT_EQ(ctx.FindSection(&s2)->pSelectedNode, &e2);
        EXPECT_EQ(ctx.FindSection(&stranger), nullptr);
        EXPECT_EQ(ctx.FindSection(nullptr), nullptr);
    }
}

}  // namespace
