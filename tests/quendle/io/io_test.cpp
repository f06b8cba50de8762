// The storage-driver base: error lists, credentials, progress reports and the defaults that
// single-user (file) drivers rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quendle/io/io.h"
#include "quendle/model/checkout.h"
#include "quendle/model/document.h"
#include "quendle/model/node.h"
#include "quendle/runtime/interface.h"
#include "tests/quendle/model/model_fixture.h"

namespace {

// Exercises zcIO through a subclass that overrides nothing, so what the early tests see is the
// behaviour of the base class itself. Later tests override a single concern, checkout or loading,
// and record the calls that arrive, which shows how the base class or the checkout gate routes a
// request to a driver. Each test builds its own driver, so no state passes between tests. Output
// arguments are mostly preset to the opposite of the expected value, so a call that forgets to
// write them fails.
class PlainDriver : public zcIO
{
};

TEST(IOErrors, LoadErrorsKeepOrderAndRefuseBadIndexes)
{
    PlainDriver io;
    io.AddLoadError("caf\xC3\xA9 missing");  // UTF-8 text
    io.AddLoadErrorW(L"second");
    // A null text is still counted and comes back as an empty string, so the number of errors
    // matches the number of Add calls.
    io.AddLoadErrorW(nullptr);
    ASSERT_EQ(io.GetNumLoadErrors(), 3);
    EXPECT_STREQ(io.GetLoadError(0), L"caf\u00E9 missing");
    EXPECT_STREQ(io.GetLoadError(1), L"second");
    EXPECT_STREQ(io.GetLoadError(2), L"");
    // The valid indexes here are 0 to 2. The values -1 and 3 lie just outside each end and give a
    // null pointer, which differs from the empty text stored at index 2.
    EXPECT_EQ(io.GetLoadError(-1), nullptr);
    EXPECT_EQ(io.GetLoadError(3), nullptr);
    io.ClearLoadErrors();
    EXPECT_EQ(io.GetNumLoadErrors(), 0);
    EXPECT_EQ(io.GetLoadError(0), nullptr);
}

TEST(IOErrors, SaveErrorsCarryTheNodeID)
{
    PlainDriver io;
    io.AddSaveErrorW(L"entry locked", 42);
    io.AddSaveError("disk full");
    ASSERT_EQ(io.GetNumSaveErrors(), 2);
    EXPECT_EQ(io.GetSaveError(0).first, L"entry locked");
    EXPECT_EQ(io.GetSaveError(0).second, 42u);
    EXPECT_EQ(io.GetSaveError(1).first, L"disk full");
    EXPECT_EQ(io.GetSaveError(1).second, 0u);
    // Index 2 is one past the end. The answer is a pair with an empty text, not a null pointer as
    // for load errors.
    EXPECT_EQ(io.GetSaveError(2).first, L"");
    io.ClearSaveErrors();
    EXPECT_EQ(io.GetNumSaveErrors(), 0);
}

TEST(IOCredentials, ClearForgetsBothAndASecondSetReplaces)
{
    PlainDriver io;
    io.SetAuthCredentials(L"anna", L"s3cret");
    EXPECT_EQ(io.GetAuthUser(), L"anna");
    EXPECT_EQ(io.GetAuthPassword(), L"s3cret");
    // The empty password must overwrite the old one; otherwise the new user would be paired with
    // the password of the previous one.
    io.SetAuthCredentials(L"bo", L"");
    EXPECT_EQ(io.GetAuthUser(), L"bo");
    EXPECT_EQ(io.GetAuthPassword(), L"");
    io.ClearAuthCredentials();
    EXPECT_EQ(io.GetAuthUser(), L"");
    EXPECT_EQ(io.GetAuthPassword(), L"");
}

// A receiver that records the texts and asks to stop after `stopAfter` of them.
class ProgressReceiver : public zcInterface
{
public:
    explicit ProgressReceiver(int stopAfter) : m_nStopAfter(stopAfter) {}
    bool ICallMethod(const char* method, const std::vector<std::wstring>& args) override
    {
        // A call with another name or argument count returns false and is not recorded, so a
        // change in how the driver reports progress shows up as a missing text.
        if (std::string(method) != "UpdateProgress" || args.size() != 1)
            return false;
        texts.push_back(args[0]);
        // The text is stored before the comparison, so the one that triggers the stop is recorded
        // too. With a limit of 2, the first call gives 1 < 2, true, and the second 2 < 2, false.
        return static_cast<int>(texts.size()) < m_nStopAfter;
    }
    std::vector<std::wstring> texts;

private:
    int m_nStopAfter;
};

TEST(IOProgress, ReportsReachTheInterfaceUntilItStops)
{
    PlainDriver io;
    EXPECT_TRUE(io.UpdateProgress(L"no receiver"));
    ProgressReceiver receiver(2);
    io.SetInterfaceProgress(&receiver);
    EXPECT_TRUE(io.UpdateProgress(L"one"));
    EXPECT_FALSE(io.UpdateProgress(L"two"));
    EXPECT_EQ(receiver.texts, (std::vector<std::wstring>{L"one", L"two"}));
    // The receiver is declared after the driver and is destroyed first, so detaching it also
    // leaves the driver without a pointer to it by then.
    io.SetInterfaceProgress(nullptr);
    EXPECT_TRUE(io.UpdateProgress(L"three"));
    EXPECT_EQ(receiver.texts.size(), 2u);
}

TEST(IODefaults, SingleUserDefaultsGrantAndReportNothingLoadedLazily)
{
    PlainDriver io;
    std::wstring status;
    int progress = 0;
    // The base class has no data source: everything that needs one fails.
    EXPECT_LT(io.OpenDatasource(L"x"), 0);
    EXPECT_LT(io.LoadDictionary(progress, status), 0);
    EXPECT_LT(io.LoadMerge(progress, status), 0);
    std::vector<zcEntry*> none;
    EXPECT_LT(io.Save(none), 0);
    EXPECT_LT(io.SaveAs(L"/tmp/x"), 0);

    zcCheckout co;
    co.state = 3;
    io.GetCheckoutStatus(nullptr, &co);
    EXPECT_EQ(co.state, CHECKOUT_NONE);
    zeChangedStatus st = CHANGEDSTATUS_DELETED;
    EXPECT_TRUE(io.RequestCheckout(nullptr, &co, &st));
    EXPECT_EQ(st, CHANGEDSTATUS_NONE);
    // Both output pointers are optional; the request is granted without them.
    EXPECT_TRUE(io.RequestCheckout(nullptr, nullptr, nullptr));
    EXPECT_EQ(io.GetNumCheckouts(), 0);
    EXPECT_TRUE(io.ReleaseAllCheckouts());
    EXPECT_TRUE(io.RequestDocLock());
    EXPECT_TRUE(io.CheckDocLock());
    EXPECT_TRUE(io.IsNodeLoaded(17));

    bool invalidated = true, cancelled = true;
    EXPECT_TRUE(io.LoadEntry(nullptr, invalidated));
    EXPECT_FALSE(invalidated);
    // LoadEntry has just cleared the flag, so it is set again to prove that LoadAll clears it too.
    invalidated = true;
    EXPECT_TRUE(io.LoadAll(nullptr, false, nullptr, cancelled, invalidated));
    EXPECT_FALSE(cancelled);
    EXPECT_FALSE(invalidated);
    std::vector<uint32_t> ids;
    EXPECT_EQ(io.Search(L"x", ids), -1);
}

TEST(IODocument, SetAttachDetach)
{
    PlainDriver io;
    // The address is made up and must not be dereferenced. The test holds as long as setting,
    // attaching and detaching merely store the pointer.
    auto* doc = reinterpret_cast<zcDocument*>(0x1000);
    io.SetDoc(doc);
    EXPECT_EQ(io.GetDoc(), doc);
    io.DetachDoc();
    EXPECT_EQ(io.GetDoc(), nullptr);
    io.AttachDoc(doc);
    EXPECT_EQ(io.GetDoc(), doc);
}

// A multi-user driver that refuses entries another user holds.
class HeldEntriesDriver : public zcIO
{
public:
    bool RequestCheckout(zcNode* node, zcCheckout* checkout, zeChangedStatus* status) override
    {
        // Recorded before the decision, so refused nodes appear in the list as well.
        m_aAsked.push_back(node);
        if (status)
            *status = m_pHeld == node ? CHANGEDSTATUS_CHANGEDELSEWHERE : CHANGEDSTATUS_NONE;
        return m_pHeld != node;
    }
    zcNode* m_pHeld = nullptr;
    std::vector<zcNode*> m_aAsked;
};

TEST(IOCheckout, TheModelsEditGateReachesTheDriverThroughItsCheckoutInterface)
{
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    doc.CreateDefaultZedraDTD();
    zcNode* spare = doc.AllocateElementByID(ELEMID_ENTRY);
    zcNode* held = doc.AllocateElementByID(ELEMID_ENTRY);
    zcNode* sense = doc.AllocateElementByID(ELEMID_SENSE);
    ASSERT_TRUE(spare && held && sense);
    // This makes held the entry that encloses sense, which the gate has to find by climbing from
    // the sense.
    held->AddChildLast(sense);

    HeldEntriesDriver driver;
    driver.m_pHeld = held;
    zcCheckoutControllerIO gate(&doc, &driver);
    EXPECT_EQ(gate.GetIO(), static_cast<zcCheckoutSource*>(&driver));
    zeChangedStatus status = CHANGEDSTATUS_DELETED;
    EXPECT_TRUE(gate.RequestModify(spare, status, true, nullptr, nullptr));
    EXPECT_EQ(status, CHANGEDSTATUS_NONE);
    // A node inside the held entry is refused, and the driver was asked for the entry itself.
    EXPECT_FALSE(gate.RequestModify(sense, status, true, nullptr, nullptr));
    EXPECT_EQ(status, CHANGEDSTATUS_CHANGEDELSEWHERE);
    EXPECT_EQ(driver.m_aAsked, (std::vector<zcNode*>{spare, held}));

    // Without a driver the gate grants every request.
    gate.SetIO(nullptr);
    EXPECT_TRUE(gate.RequestModify(sense, status, true, nullptr, nullptr));
    // The sense refused above is now granted, and the count stays at two because the driver was
    // not consulted.
    EXPECT_EQ(driver.m_aAsked.size(), 2u);

    // Neither entry was added to the document's tree, so the test deletes them itself. The sense
    // goes with held, its parent.
    doc.DeleteTreeFromMem(spare);
    doc.DeleteTreeFromMem(held);
}

/// A lazily loading driver: entries are in memory once LoadEntries was asked for them.
class LazyDriver : public zcIO
{
public:
    bool IsNodeLoaded(uint32_t id) override { return m_Loaded.count(id) > 0; }
    bool LoadEntries(const std::vector<zcNode*>& entries, bool showProgress, zcNode*, bool& cancelled,
                     bool& invalidated, bool dialog) override
    {
        // One list is kept per call, so a test can check both how often LoadEntries ran and which
        // entries it received.
        m_Asked.push_back(entries);
        m_bShowProgress = showProgress;
        m_bDialog = dialog;
        for (zcNode* e : entries)
            m_Loaded.insert(e->GetID());
        // The entries are marked as loaded even when a cancel is simulated. The return value stays
        // true, so a cancel is reported through the flag and not as a failure.
        cancelled = m_bCancel;
        invalidated = false;
        return true;
    }
    std::set<uint32_t> m_Loaded;
    std::vector<std::vector<zcNode*>> m_Asked;
    bool m_bShowProgress = false, m_bDialog = false, m_bCancel = false;
};

TEST(IOLoadAll, TheEntriesNotInMemoryOfOneSectionOrAllGoToLoadEntries)
{
    zsBilingual b;
    zcEntry* e1 = b.Add(b.en, L"one");
    zcEntry* e2 = b.Add(b.en, L"two");
    zcEntry* a1 = b.Add(b.af, L"een");
    LazyDriver io;
    io.SetDoc(b.doc.get());
    // Marked directly and not through LoadEntries, so the list of calls is still empty when
    // LoadAll runs.
    io.m_Loaded.insert(e2->GetID());
    bool cancelled = true, invalidated = true;
    // One section: only its entries that are not in memory.
    ASSERT_TRUE(io.LoadAll(b.en, true, nullptr, cancelled, invalidated));
    ASSERT_EQ(io.m_Asked.size(), 1u);
    EXPECT_EQ(io.m_Asked[0], std::vector<zcNode*>{e1});
    EXPECT_TRUE(io.m_bShowProgress);
    EXPECT_TRUE(io.m_bDialog);
    // The whole document: what is left.
    ASSERT_TRUE(io.LoadAll(nullptr, false, nullptr, cancelled, invalidated));
    ASSERT_EQ(io.m_Asked.size(), 2u);
    // The first LoadAll marked e1 and the test marked e2, so a1 is the one entry left.
    EXPECT_EQ(io.m_Asked[1], std::vector<zcNode*>{a1});
    // Everything in memory: LoadEntries is not asked, nothing cancelled.
    io.m_bCancel = true;
    EXPECT_TRUE(io.LoadAll(nullptr, false, nullptr, cancelled, invalidated));
    EXPECT_EQ(io.m_Asked.size(), 2u);
    EXPECT_FALSE(cancelled);
    // A cancel of LoadEntries comes back to the caller.
    io.m_Loaded.erase(e1->GetID());
    EXPECT_TRUE(io.LoadAll(nullptr, false, nullptr, cancelled, invalidated));
    EXPECT_TRUE(cancelled);
}

}  // namespace
