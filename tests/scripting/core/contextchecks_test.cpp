// What a script may write into the application's context, and the context letting go of a
// subtree that is freed.
#include <gtest/gtest.h>

#include <string>

#include "Shared/testdata/fixture.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "scripting/core/contextchecks.h"
#include "scripting/core/scriptrun.h"

namespace {

// The two documents are built alike, so a section of `other` differs from its counterpart in `doc`
// only by the document it belongs to. Only `doc` is made the current one, which leaves that
// difference as the sole ground for refusing the record.
TEST(ContextChecks, SectionRecordsMustPointIntoTheCurrentDocument)
{
    zcDocument doc, other;
    zBuildFixtureDictionary(doc, 12, 5, zeFixtureShape::Short);
    zBuildFixtureDictionary(other, 12, 5, zeFixtureShape::Short);
    zApp()->AppSetDoc(&doc);
    zcLanguage* section = doc.GetSection(0);
    zcEntry* entry = section->GetEntry(0);
    zcNode* inside = entry->GetChild(0);
    // Serves two rows: as an entry from the wrong section, and as a node that is not below
    // `entry`.
    zcNode* elsewhere = doc.GetSection(1)->GetEntry(0);
    const struct
    {
        const char* what;
        zcSection record;
        bool ok;
    } cases[] = {
        {"section alone", {section, nullptr, nullptr}, true},
        {"section, entry and node", {section, entry, inside}, true},
        {"no section", {nullptr, nullptr, nullptr}, false},
        {"another document's section", {other.GetSection(0), nullptr, nullptr}, false},
        {"an entry for a section", {entry, nullptr, nullptr}, false},
        {"an entry of another section", {section, elsewhere, nullptr}, false},
        {"a node outside the entry", {section, entry, elsewhere}, false},
        {"a node without an entry", {section, nullptr, inside}, false},
    };
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_EQ(zCheckContextSection(c.record, reason), c.ok) << c.what;
        // The reason must be filled exactly when the record is refused, so each case starts with
        // an empty string of its own.
        EXPECT_EQ(reason.empty(), c.ok) << c.what;
    }
    zApp()->AppDeleteDoc();
}

// The value is truncated before it is held to the count: of 3 sections, 2.99 gives 2 while 3 is
// refused. -1 passes even for an empty list, where 0 does not. Infinity has no int value and must
// be refused too.
TEST(ContextChecks, TheSelectedSectionIsTruncatedAndHeldToTheList)
{
    const struct
    {
        double value;
        int count;
        bool ok;
        int index;
    } cases[] = {
        {1.9, 3, true, 1}, {-1, 3, true, -1}, {0, 0, false, 0}, {-1, 0, true, -1},
        {3, 3, false, 0},  {-2, 3, false, 0}, {2.99, 3, true, 2}, {1.0 / 0.0, 3, false, 0},
    };
    for (const auto& c : cases) {
        // 77 is no row's expected index, so an accepted case passes only if the check wrote its
        // result. For refused rows the index is not compared.
        int index = 77;
        std::string reason;
        EXPECT_EQ(zCheckSelectedSection(c.value, c.count, index, reason), c.ok) << c.value << " of " << c.count;
        if (c.ok)
            EXPECT_EQ(index, c.index) << c.value;
    }
}

TEST(ContextChecks, TheApplicationsContextForgetsAFreedSubtree)
{
    zcDocument doc;
    zBuildFixtureDictionary(doc, 12, 5, zeFixtureShape::Short);
    zApp()->AppSetDoc(&doc);
    zInstallScriptRuns();
    zcLanguage* section = doc.GetSection(0);
    zcEntry* entry = section->GetEntry(1);
    zZedraApp()->aSections = {{section, entry, entry->GetChild(0)}, {doc.GetSection(1), nullptr, nullptr}};
    zZedraApp()->nSelectedSection = 0;
    {
        // One write lock spans both the removal and the freeing, and ends with the block, before
        // the context is looked at.
        zcDocumentWriteLock lock(&doc);
        doc.DeleteTreeFromDoc(entry);
        doc.ClearDeleted();  // frees it
    }
    ASSERT_EQ(zZedraApp()->aSections.size(), 2u);
    // The record itself stays in its place with its section, which was not freed; only the
    // pointers to the entry and to the node below it are cleared.
    EXPECT_EQ(zZedraApp()->aSections[0].pLanguage, section);
    EXPECT_EQ(zZedraApp()->aSections[0].pSelectedEntry, nullptr);
    EXPECT_EQ(zZedraApp()->aSections[0].pSelectedNode, nullptr);
    EXPECT_EQ(zZedraApp()->aSections[1].pLanguage, doc.GetSection(1));
    EXPECT_TRUE(zIsApplicationContext(zApp()));
    zcZedraAppContext own;
    EXPECT_FALSE(zIsApplicationContext(&own));
    zApp()->AppDeleteDoc();
}

}  // namespace
