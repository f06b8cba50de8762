// The document's change count, raised by every kind of change, and the preview's fan-out lists
// kept by it: a kept list is never handed out after a change, and the page drawn after an edit
// shows the fan-outs as they are now.
#include "editor/preview/fanoutcache.h"

#include "Shared/editing/entryanalysis.h"
#include "Shared/htmlview/widgets.h"
#include "editor/entry/attributeedits.h"
#include "editor/preview/pageids.h"
#include "editor/preview/previewpage.h"
#include "quendle/export/exportformatted.h"
#include "quendle/io/exporter.h"
#include "quendle/model/announce.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/model/structurebuild.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/xml/nativexml.h"
#include "tests/quendle/model/model_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// Entries of the English section whose translation equivalents are the "Word" attribute of the
// translation-equivalent element: "one" and "two" share "house", "three" has "tree".
struct zsFanoutDictionary : zsBilingual
{
    // The four pointers stay null until the constructor body fills them. They point into doc, so a
    // test must not use an entry through them once it has deleted that entry or freed the content.
    zcAttribute* word = nullptr;
    zcEntry* one = nullptr;
    zcEntry* two = nullptr;
    zcEntry* three = nullptr;

    // The order matters: AddWord stores its value under word, so the attribute has to exist before
    // the first entry is made. The dirty flag is cleared after the entries and styles are in, so
    // that a test starts from a document with no pending change.
    zsFanoutDictionary()
    {
        zcElement* te = doc->GetDTD()->GetElementByID(ELEMID_TE);
        word = AddElementAttribute(doc.get(), te, L"Word", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr,
                                   (int)doc->GetDTD()->GetNextTypeID(), 0);
        // The descriptor refers to the attribute by ID, so it can be filled in only after
        // AddElementAttribute has returned.
        en->m_aTEDesc = {zcAttributeDesc(ELEMID_TE, word->GetID())};
        one = AddWord(L"one", L"house");
        two = AddWord(L"two", L"house");
        three = AddWord(L"three", L"tree");
        auto* styles = new zcStyles(L"Default");
        doc->AddStyleSet(styles);
        zCreateDefaultStyles(doc.get(), styles);
        doc->ClearDirty();
        // The edit gate asks about the current document.
        zApp()->AppSetDoc(doc.get());
    }

    // This body runs before the inherited doc is destroyed, so the application is not left with a
    // pointer to a dead document. The comparison matters when two fixtures overlap: a second one
    // makes itself current, and on its end the current document becomes null, not the first one
    // again. The first one's destructor then finds nothing of its own to reset.
    ~zsFanoutDictionary()
    {
        if (zApp()->GetCurrentDoc() == doc.get())
            zApp()->AppSetDoc(nullptr);
    }

    // Stores the value directly on the entry's first translation-equivalent element, without the
    // edit gate. Add must therefore give the new entry such an element, since the result of TE is
    // used unchecked.
    zcEntry* AddWord(const wchar_t* lemma, const wchar_t* value)
    {
        zcEntry* e = Add(en, lemma);
        TE(e)->SetAttributeS(word, value);
        return e;
    }

    zcNode* TE(zcEntry* e) { return e->GetNthDescendantOfElementType(ELEMID_TE, 0); }

    // The yardstick for the cache: it searches the document anew on each call, with the same null
    // second argument the tests pass to the cache. A failed search is recorded but still returns
    // whatever was collected.
    std::vector<zcEntry*> Fresh(zcEntry* e)
    {
        std::vector<zcEntry*> out;
        EXPECT_TRUE(FindFanouts(doc.get(), nullptr, e, out));
        return out;
    }
};

std::string NativeXML(zcDocument* doc)
{
    std::string xml;
    zWriteNativeXML(doc, xml);
    return xml;
}

// One row of a table-driven test: what names the row in a failure message, and change is run on a
// fixture built for that row alone. A failed ASSERT inside change leaves only the lambda; the
// failure is recorded and the calling loop carries on.
struct zsChangeCase
{
    const char* what;
    std::function<void(zsFanoutDictionary&)> change;
};

TEST(DocumentChangeCount, EveryKindOfChangeRaisesIt)
{
    const std::vector<zsChangeCase> cases = {
        {"an attribute edited through the edit gate",
         [](zsFanoutDictionary& d) { ASSERT_TRUE(zEditAttributeText(d.TE(d.three), d.word->GetID(), L"house")); }},
        {"an entry announced as changed", [](zsFanoutDictionary& d) { zEntryHasChanged(d.three); }},
        {"a node announced as modified", [](zsFanoutDictionary& d) { zNodeModified(d.doc.get(), d.TE(d.one), true, true); }},
        {"a change announced while the document is dirty already",
         [](zsFanoutDictionary& d) {
             // Confirms that the loop's own SetDirty took hold; otherwise this row would test the
             // step from unchanged to dirty instead of a repeated announcement.
             ASSERT_TRUE(d.doc->IsDirty());
             d.doc->SetDirty();
         }},
        {"an entry flagged new", [](zsFanoutDictionary& d) { d.two->SetNew(true, false); }},
        {"an entry added to a section", [](zsFanoutDictionary& d) { d.AddWord(L"four", L"house"); }},
        {"a node added inside an entry",
         [](zsFanoutDictionary& d) { d.one->AddChildLast(d.doc->AllocateElementByID(ELEMID_SENSE)); }},
        {"an entry deleted", [](zsFanoutDictionary& d) { zDeleteNodeAnnounced(d.doc.get(), d.two); }},
        {"a node given another ID", [](zsFanoutDictionary& d) { d.TE(d.one)->SetID(d.doc->GetIDAssigner()->AssignID()); }},
        {"a native XML file loaded into the same document",
         [](zsFanoutDictionary& d) {
             // The text has to be written out before CreateDoc is called on the same object. The
             // count is compared on that one object, so it must differ even after the document has
             // been started afresh and filled with equal content.
             const std::string xml = NativeXML(d.doc.get());
             d.doc->CreateDoc(L"");
             std::vector<std::wstring> errors;
             zsNativeXMLReadRequest read;
             read.pDoc = d.doc.get();
             read.pErrors = &errors;
             ASSERT_EQ(zReadNativeXMLText(read, xml), 0);
         }},
        {"entries imported from a native XML file",
         [](zsFanoutDictionary& d) {
             // Built exactly like d, so the merge brings in the same three lemmas and values. Its
             // constructor also makes it the current document, which is why the target is named
             // through read.pDoc.
             zsFanoutDictionary other;
             const std::string xml = NativeXML(other.doc.get());
             std::vector<std::wstring> errors;
             zsNativeXMLReadRequest read;
             read.pDoc = d.doc.get();
             read.eMode = zeNativeXMLMode::Merge;
             read.pErrors = &errors;
             ASSERT_EQ(zReadNativeXMLText(read, xml), 0);
         }},
        {"the structure definition changed", [](zsFanoutDictionary& d) { zDTDStructureHasChanged(d.doc.get(), false); }},
        {"the special fields brought up to date", [](zsFanoutDictionary& d) { d.doc->UpdateSpecialsBlock(); }},
        {"a special type added", [](zsFanoutDictionary& d) { d.doc->FindSpecial(SPECIAL_TERM_TERM, true); }},
        {"a style set added", [](zsFanoutDictionary& d) { d.doc->AddStyleSet(new zcStyles(L"Second")); }},
        {"the style sets changed", [](zsFanoutDictionary& d) { zStyleSetsChanged(d.doc.get(), false, true); }},
        {"a sort method added", [](zsFanoutDictionary& d) { d.doc->AddSortMethod(new zcSortMethod()); }},
        {"the referrer index gone stale", [](zsFanoutDictionary& d) { d.doc->MarkReferencesStale(); }},
        {"the content freed", [](zsFanoutDictionary& d) { d.doc->Destroy(); }},
    };
    for (const zsChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each row, because some rows delete entries or free the whole content.
        zsFanoutDictionary d;
        // Starting dirty means a row cannot pass merely because the flag goes from clear to set.
        // The count is read after this call, since SetDirty raises it too.
        d.doc->SetDirty();
        const uint64_t before = d.doc->GetChangeCount();
        c.change(d);
        // Only a difference is required, not a step of one: a single change may be announced
        // several times on its way.
        EXPECT_NE(d.doc->GetChangeCount(), before);
    }
}

// If mere reading raised the count, a search would outdate the very list it had just produced, and
// keeping lists would gain nothing.
TEST(DocumentChangeCount, ReadingLeavesItAlone)
{
    zsFanoutDictionary d;
    const uint64_t before = d.doc->GetChangeCount();
    std::vector<zcEntry*> out;
    ASSERT_TRUE(FindFanouts(d.doc.get(), nullptr, d.one, out));
    NativeXML(d.doc.get());
    // Marking the referrer index stale counts as a change, but looking referrers up must not.
    std::vector<zcReferences*> referrers;
    d.doc->GetReferrers(d.one->GetID(), referrers);
    EXPECT_NE(d.doc->FindNodeByID(d.two->GetID()), nullptr);
    EXPECT_EQ(d.doc->GetChangeCount(), before);
}

TEST(FanoutCache, AnswersAsASearchWouldWhileUnchangedAndKeepsTheList)
{
    zsFanoutDictionary d;
    zcFanoutCache cache;
    std::vector<zcEntry*> out;
    ASSERT_TRUE(cache.Find(d.doc.get(), nullptr, d.one, out));
    // "two" shares "house" with "one"; "three" has "tree", and the entry asked about is not listed
    // as its own fan-out.
    EXPECT_EQ(out, std::vector<zcEntry*>{d.two});
    EXPECT_EQ(cache.GetNumKept(), 1u);
    // Appended, as FindFanouts appends.
    ASSERT_TRUE(cache.Find(d.doc.get(), nullptr, d.one, out));
    EXPECT_EQ(out, (std::vector<zcEntry*>{d.two, d.two}));
    EXPECT_EQ(cache.GetNumKept(), 1u);
    out.clear();
    ASSERT_TRUE(cache.Find(d.doc.get(), nullptr, d.three, out));
    // Nobody shares "tree". An empty answer is still a success, and it is kept like a full one, so
    // the number kept goes from 1 to 2.
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(cache.GetNumKept(), 2u);
    EXPECT_FALSE(cache.Find(nullptr, nullptr, d.one, out));
}

// After each change the kept lists give way: every entry's answer is a search's answer now.
TEST(FanoutCache, NoListKeptFromBeforeAChangeIsHandedOut)
{
    const std::vector<zsChangeCase> cases = {
        {"an entry edited to share the value",
         [](zsFanoutDictionary& d) { ASSERT_TRUE(zEditAttributeText(d.TE(d.three), d.word->GetID(), L"house")); }},
        {"an entry edited to share it no longer",
         [](zsFanoutDictionary& d) { ASSERT_TRUE(zEditAttributeText(d.TE(d.two), d.word->GetID(), L"car")); }},
        {"the selected entry's own value edited",
         [](zsFanoutDictionary& d) { ASSERT_TRUE(zEditAttributeText(d.TE(d.one), d.word->GetID(), L"tree")); }},
        {"a sharing entry added", [](zsFanoutDictionary& d) { d.AddWord(L"four", L"house"); }},
        {"a sharing entry deleted", [](zsFanoutDictionary& d) { zDeleteNodeAnnounced(d.doc.get(), d.two); }},
        {"a second value added to an entry and announced",
         [](zsFanoutDictionary& d) {
             // With this element "one" carries both "house" and "tree", so it now has a value in
             // common with "three" as well as "two". The entry is announced once the new subtree
             // is complete.
             zcNode* sense = d.doc->AllocateElementByID(ELEMID_SENSE);
             zcNode* te = d.doc->AllocateElementByID(ELEMID_TE);
             te->SetAttributeS(d.word, L"tree");
             sense->AddChildLast(te);
             d.one->AddChildLast(sense);
             zEntryHasChanged(d.one);
         }},
        {"entries imported",
         [](zsFanoutDictionary& d) {
             zsFanoutDictionary other;
             const std::string xml = NativeXML(other.doc.get());
             std::vector<std::wstring> errors;
             zsNativeXMLReadRequest read;
             read.pDoc = d.doc.get();
             read.eMode = zeNativeXMLMode::Merge;
             read.pErrors = &errors;
             ASSERT_EQ(zReadNativeXMLText(read, xml), 0);
         }},
    };
    for (const zsChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        zsFanoutDictionary d;
        zcFanoutCache cache;
        std::vector<zcEntry*> seen;
        // Fills the cache for all three entries before the change; without this there would be no
        // old list to hand out by mistake. The collected entries in seen are not looked at.
        for (zcEntry* e : {d.one, d.two, d.three})
            ASSERT_TRUE(cache.Find(d.doc.get(), nullptr, e, seen));
        c.change(d);
        // Walks the section as it stands after the change, so added and imported entries are asked
        // about too and a deleted one is not touched. The comparison covers the order of the list
        // as well as its members.
        for (int i = 0; i < d.en->GetNumEntries(); ++i) {
            zcEntry* e = d.en->GetEntry(i);
            std::vector<zcEntry*> kept;
            ASSERT_TRUE(cache.Find(d.doc.get(), nullptr, e, kept));
            EXPECT_EQ(kept, d.Fresh(e)) << "entry " << i;
        }
    }
}

TEST(FanoutCache, AnotherDocumentIsNeverAnsweredFromTheFirstOnesLists)
{
    // The cache outlives the first dictionary on purpose, so it still holds that one's list when
    // the second is asked about.
    zcFanoutCache cache;
    std::vector<zcEntry*> out;
    zcEntry* reused = nullptr;
    {
        zsFanoutDictionary first;
        // Kept only to compare addresses in the failure message; it dangles after the inner block
        // and must not be dereferenced. A new entry may be allocated at the same address, so the
        // address alone does not identify an entry.
        reused = first.one;
        ASSERT_TRUE(cache.Find(first.doc.get(), nullptr, first.one, out));
        ASSERT_EQ(out.size(), 1u);
    }
    zsFanoutDictionary second;
    // Makes the right answers differ: "one" had one fan-out in the first dictionary and has none
    // here, so a leftover list would show.
    ASSERT_TRUE(zEditAttributeText(second.TE(second.two), second.word->GetID(), L"car"));
    out.clear();
    ASSERT_TRUE(cache.Find(second.doc.get(), nullptr, second.one, out));
    EXPECT_TRUE(out.empty()) << "the first document's list was handed out" << (second.one == reused ? " (same address)" : "");
}

// Supplies the page builder with rows made by the real formatting functions, so the lemmas the
// test looks for come out as they would on a page.
class RowHost : public IPreviewRowHost
{
public:
    std::string GetEntryContentHTML(zcEntry* entry, const zcStyles* styles) override
    {
        return zGenerateEntryContentHTML(entry, zsFormatSettings(), styles, true);
    }
    std::string GetEntryStatusIconsHTML(zcNode* entry, bool) override { return zGetEntryStatusIconsHTML(entry, false, L"/data"); }
    void CheckEntryDuplicateIDs(zcEntry*, const char*) override {}
};

// The fan-out block of the page, "" when the page has none.
std::string FanoutBlock(const std::string& page)
{
    // The block is recognised by its border style, so the result begins inside that tag and stops
    // before the next closing table tag. Without a closing tag the length becomes huge and substr
    // simply runs to the end of the page.
    const size_t block = page.find("border: 1px solid blue");
    return block == std::string::npos ? std::string() : page.substr(block, page.find("</table>", block) - block);
}

// The page as the section window builds it: the fan-outs through the window's kept lists; an edit
// between two pages shows on the second.
TEST(FanoutCache, ThePageAfterAnEditShowsTheFanoutsAsTheyAreNow)
{
    // The registry is global, and another test in the same program may have registered exporter 0
    // already.
    if (!g_FormattedExporterRegistry.IsValidExporterID(0))
        g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Default", [] { return new zcExportFormatted; });
    zsFanoutDictionary d;
    zcFanoutCache cache;
    zsPreviewPageState state;
    state.pDoc = d.doc.get();
    state.pLanguage = d.en;
    state.pSelectedEntry = d.one;
    state.pSelectedNode = d.one;
    state.options.bPreviewSelectedOnly = true;
    state.options.bShowFanouts = true;
    state.options.nMaxRefreshTime = 120000;
    state.sDataFolder = L"/data";
    // Captures d and cache by reference; both are declared before state and so outlive it. Every
    // page below asks this one cache, which is what lets an outdated list show up.
    state.fnFanouts = [&](zcEntry* entry, std::vector<zcEntry*>& out) {
        return cache.Find(d.doc.get(), nullptr, entry, out);
    };
    zcPreviewElementIDs ids;
    zcPageCallLinks links;
    RowHost host;
    auto page = [&] {
        zsPreviewPageTools tools{&ids, &links, nullptr, nullptr, &host};
        return FanoutBlock(zCreatePreviewHtml(state, tools, false));
    };
    std::string block = page();
    // The angle brackets match the lemma only as the whole text of an element, not as part of a
    // longer word.
    EXPECT_NE(block.find(">two<"), std::string::npos) << block.substr(0, 400);
    EXPECT_EQ(block.find(">three<"), std::string::npos);
    ASSERT_EQ(page(), block) << "the same page while nothing changed";

    ASSERT_TRUE(zEditAttributeText(d.TE(d.three), d.word->GetID(), L"house"));
    block = page();
    EXPECT_NE(block.find(">three<"), std::string::npos) << "the edited entry is a fan-out now";
    EXPECT_NE(block.find(">two<"), std::string::npos);

    // "two" leaves with "car" while "three" keeps the "house" it was given above, so exactly one
    // of the two names must vanish.
    ASSERT_TRUE(zEditAttributeText(d.TE(d.two), d.word->GetID(), L"car"));
    block = page();
    EXPECT_EQ(block.find(">two<"), std::string::npos) << "the edited entry is no fan-out any more";
    EXPECT_NE(block.find(">three<"), std::string::npos);

    // A second edit of an entry already marked changed, in a document already dirty.
    ASSERT_TRUE(zEditAttributeText(d.TE(d.three), d.word->GetID(), L"tree"));
    // With "two" at "car" and "three" back at "tree", nothing shares "house" with "one", and the
    // page must leave out the whole block instead of drawing an empty one.
    EXPECT_EQ(page(), "") << "the entry edited again is no fan-out any more";
    ASSERT_TRUE(zEditAttributeText(d.TE(d.three), d.word->GetID(), L"house"));
    EXPECT_NE(page().find(">three<"), std::string::npos);

    zDeleteNodeAnnounced(d.doc.get(), d.three);
    EXPECT_EQ(page(), "") << "no fan-out left";
}

} // namespace
