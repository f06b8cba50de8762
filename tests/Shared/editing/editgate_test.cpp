/*
 * Checks the questions that editing code asks before it changes or loads an entry. A change is
 * refused by a closed gate, by the document type, by the logged-on user's privileges or by the
 * document's check-out controller, and the privileges are looked at before the controller is
 * asked. Loads go to the current driver, on the GUI thread and one at a time, guarded by
 * g_bInRequestLoad. The current document, the driver, the controller registry, the gate and the
 * GUI poster are shared by the whole program, so a test that sets one has to put it back or leave
 * that to the fixture's TearDown.
 */
#include "Shared/editing/editgate.h"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "editing_fixture.h"
#include "quendle/model/privilege.h"
#include "quendle/model/user.h"
#include "quendle/runtime/event.h"

namespace {

class EditGateTest : public EditingTest {
protected:
  // Turns user management on with one logged-on account holding only `privileges`.
  zcUser* LogOnUserWith(std::initializer_list<int> privileges) {
    zcUserManager* um = doc->GetUserManager();
    um->SetHashIterations(1000);
    zcUser* u = um->AddUser(L"ann", L"pw", L"Ann", L"", nullptr);
    // Takes away whatever a new account starts with, so that it ends up with the listed privileges
    // and no others of these six.
    for (int p : {100, 200, 300, 301, 302, 400}) u->RemovePrivilege(p);
    for (int p : privileges) u->SetPrivilege(p);
    um->SetEnabled(true);
    um->ForceLogon(u);
    return u;
  }
};

TEST_F(EditGateTest, DocumentWithoutUsersOrDriverAllowsEverything) {
  for (int p : {100, 200, 300, 301, 302, 400}) EXPECT_TRUE(zUserHasPrivilege(p)) << p;
  zcEntry* e = Entry(en, L"a");
  // Starts at a value that success does not give, so CHANGEDSTATUS_NONE afterwards proves that the
  // call wrote it.
  zeChangedStatus status = CHANGEDSTATUS_DELETED;
  EXPECT_TRUE(zRequestModify(e, status, false));
  EXPECT_EQ(status, CHANGEDSTATUS_NONE);
  EXPECT_TRUE(zRequestLoad(e));
  EXPECT_TRUE(zRequestLoadSafe(e));
  EXPECT_EQ(zRequestLoadAll(nullptr, true, nullptr, nullptr), 1);
  // The cast picks the overload for nodes; a null node is refused even where everything else is
  // allowed.
  EXPECT_FALSE(zRequestModify(static_cast<zcNode*>(nullptr), status, false));
}

TEST_F(EditGateTest, PrivilegeNumbersFollowTheLoggedOnUser) {
  // Two privileges are held, and exactly two of the five questions below must be answered with
  // yes.
  LogOnUserWith({301, 400});
  struct Case { bool (*test)(zcDocument*); bool expected; };
  const Case cases[] = {
      {zUserCanEditDTD, false}, {zUserCanExport, true}, {zUserCanAddEntries, false},
      {zUserCanEditEntries, true}, {zUserCanDeleteEntries, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.test(doc.get()), c.expected);
  EXPECT_FALSE(zUserHasPrivilege(200));
  EXPECT_TRUE(zUserHasPrivilege(301));
}

TEST_F(EditGateTest, EnabledManagerWithoutCurrentUserRefusesEverything) {
  // The account holds all six privileges, so the refusals below can come only from nobody being
  // logged on. Logging off leaves the account active, and user management stays in force.
  LogOnUserWith({100, 200, 300, 301, 302, 400});
  doc->GetUserManager()->Logoff(false);
  ASSERT_GT(doc->GetUserManager()->GetNumActiveUsers(), 0u);
  for (int p : {100, 300, 301, 302, 400}) EXPECT_FALSE(zUserHasPrivilege(p)) << p;
}

TEST_F(EditGateTest, DocumentTypesRefuseEntryEditsOnlyWhenPassedIn) {
  const struct { const wchar_t* type; bool refused; } cases[] = {
      {L"TMX", true}, {L"XLIFF", true}, {L"XML", true}, {L"Zedra", false}, {L"", false}};
  for (const auto& c : cases) {
    // Gives the same document a new type in each round; the DTD is made again after it.
    doc->CreateDoc(c.type);
    doc->CreateDefaultZedraDTD();
    EXPECT_EQ(zUserCanAddEntries(doc.get()), !c.refused) << c.type;
    EXPECT_EQ(zUserCanEditEntries(doc.get()), !c.refused) << c.type;
    EXPECT_EQ(zUserCanDeleteEntries(doc.get()), !c.refused) << c.type;
    EXPECT_TRUE(zUserCanExport(doc.get())) << c.type;
    EXPECT_TRUE(zUserCanEditDTD(doc.get())) << c.type;
    // With no document passed, the current document's user decides.
    EXPECT_TRUE(zUserCanEditEntries(nullptr)) << c.type;
  }
  EXPECT_FALSE(zIsTMXDocument(nullptr));
}

TEST_F(EditGateTest, ClosedGateRefusesEveryChangeWhateverTheDocument) {
  zcEntry* e = Entry(en, L"a");
  zeChangedStatus status = CHANGEDSTATUS_NONE;
  // Editing is shown to be allowed first, so the refusals that follow are the work of the gate
  // alone.
  ASSERT_TRUE(zUserCanEditEntries(doc.get()));
  ASSERT_TRUE(zRequestModify(static_cast<zcNode*>(e), status, false));
  zSetEditGateClosed(true);
  EXPECT_FALSE(zUserCanAddEntries(doc.get()));
  EXPECT_FALSE(zUserCanEditEntries(doc.get()));
  EXPECT_FALSE(zUserCanDeleteEntries(nullptr));
  EXPECT_FALSE(zRequestModify(static_cast<zcNode*>(e), status, false));
  EXPECT_FALSE(zRequestModify(e, true));
  EXPECT_FALSE(zRequestCheckoutInDocument(doc.get(), nullptr, e, false, nullptr, nullptr));
  // Reading is not editing.
  EXPECT_TRUE(zUserCanExport(doc.get()));
  // The fixture's TearDown does not open the gate, so leaving it closed would make later tests in
  // the same process refuse their edits.
  zSetEditGateClosed(false);
  EXPECT_TRUE(zRequestModify(e, false));
}

TEST_F(EditGateTest, NoDocumentAtAllRefusesPrivileges) {
  // No document means no, whereas a document without user management means yes.
  zApp()->AppSetDoc(nullptr);
  EXPECT_FALSE(zUserHasPrivilege(301));
  EXPECT_FALSE(zUserCanEditEntries());
}

TEST_F(EditGateTest, CheckoutAsksTheControllerAndReportsItsStatus) {
  zcEntry* a = Entry(en, L"a");
  zcEntry* b = Entry(en, L"b");
  UseDriver(true);
  gate.refused.insert(b);
  zeChangedStatus status = CHANGEDSTATUS_DELETED;
  EXPECT_TRUE(zRequestModify(a, status, false));
  // The fixture's controller leaves the status alone when it agrees, so the reset from
  // CHANGEDSTATUS_DELETED is done by zRequestModify itself.
  EXPECT_EQ(status, CHANGEDSTATUS_NONE);
  EXPECT_FALSE(zRequestModify(b, status, false));
  EXPECT_EQ(status, CHANGEDSTATUS_CHANGEDELSEWHERE);
  EXPECT_EQ(gate.requests, 2);
}

TEST_F(EditGateTest, DocumentWithoutControllerNeedsNoCheckout) {
  zcEntry* a = Entry(en, L"a");
  UseDriver(true);
  // The driver stays current and only the controller goes, which shows that check-out hangs on the
  // controller and not on having a driver.
  g_CheckoutControllers.Remove(doc.get());
  zeChangedStatus status = CHANGEDSTATUS_DELETED;
  EXPECT_TRUE(zRequestModify(a, status, false));
  EXPECT_EQ(status, CHANGEDSTATUS_NONE);
}

TEST_F(EditGateTest, UserWithoutEditRightIsRefusedBeforeTheController) {
  LogOnUserWith({300});
  zcEntry* a = Entry(en, L"a");
  UseDriver(true);
  EXPECT_FALSE(zRequestModify(a, false));
  // The controller would have agreed, so a count of zero shows that the missing right ended the
  // request before it was asked.
  EXPECT_EQ(gate.requests, 0);
}

TEST_F(EditGateTest, LoadsOnDemandThroughALazyDriver) {
  zcEntry* a = Entry(en, L"a");
  UseDriver(true);
  EXPECT_TRUE(zRequestLoad(a));
  EXPECT_TRUE(io.loaded.count(a));
  // The plain load lets the driver replace the entry, the safe one below does not; that flag is
  // the difference between the two.
  EXPECT_TRUE(io.lastAllowReplace);
  EXPECT_TRUE(zRequestLoadSafe(a));
  EXPECT_FALSE(io.lastAllowReplace);
  // The driver now returns true but reports invalidation, and both forms must turn that into a
  // failure.
  io.invalidate = true;
  EXPECT_FALSE(zRequestLoad(a));
  EXPECT_FALSE(zRequestLoadSafe(a));
  io.invalidate = false;
  io.failLoad = true;
  EXPECT_FALSE(zRequestLoad(a));
  EXPECT_FALSE(g_bInRequestLoad.load());
}

TEST_F(EditGateTest, ALoadAskedOnAnotherThreadRunsOnTheGUIThread) {
  zcEntry* a = Entry(en, L"a");
  UseDriver(true);
  std::mutex mutex;
  std::deque<std::function<void()>> posted;
  // The poster is called on the requesting thread while this thread empties the queue, so both
  // take the mutex.
  zSetGUIPoster([&](std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(mutex);
    posted.push_back(std::move(fn));
  });
  std::thread::id loadedOn;
  io.duringLoad = [&] { loadedOn = std::this_thread::get_id(); };
  bool plain = false, safe = false;
  // Atomic because the loop reads it while the other thread runs; the two plain results are read
  // only after the join.
  std::atomic<bool> finished{false};
  std::thread request([&] {
    plain = zRequestLoad(a);
    safe = zRequestLoadSafe(a);
    finished = true;
  });
  // This thread plays the GUI thread: it runs what was posted until the request is answered.
  while (!finished) {
    std::function<void()> fn;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (!posted.empty()) {
        // The job is taken out under the lock but run after it is released, so a job that posts
        // another one does not block on the mutex.
        fn = std::move(posted.front());
        posted.pop_front();
      }
    }
    if (fn) fn();
    else std::this_thread::yield();
  }
  request.join();
  // The poster refers to the local queue and mutex, so it must be gone before they are.
  zSetGUIPoster(nullptr);
  EXPECT_TRUE(plain);
  EXPECT_TRUE(safe);
  EXPECT_EQ(io.loadCalls, 2);
  EXPECT_EQ(loadedOn, std::this_thread::get_id());
}

TEST_F(EditGateTest, ProtectedEntryLoadsWithoutAskingTheDriver) {
  zcEntry* a = Entry(en, L"a");
  UseDriver(true);
  // Push and pop must stay paired. While the entry is protected the answer is yes without a load,
  // although a lazy driver is attached.
  zApp()->PushProtected(a);
  EXPECT_TRUE(zRequestLoadSafe(a));
  zApp()->PopProtected(a);
  EXPECT_EQ(io.loadCalls, 0);
}

TEST_F(EditGateTest, LoadAllResults) {
  UseDriver(true);
  // 1 means loaded, -1 failed and 0 abandoned. Abandoning wins over the driver's own result, so
  // both cases with it give 0.
  const struct { bool ok, abandon; int expected; } cases[] = {
      {true, false, 1}, {false, false, -1}, {true, true, 0}, {false, true, 0}};
  for (const auto& c : cases) {
    io.loadAllResult = c.ok;
    io.abandon = c.abandon;
    EXPECT_EQ(zRequestLoadAll(nullptr, true, nullptr, nullptr), c.expected);
  }
  io.abandon = false;
  io.invalidate = true;
  bool invalidated = false;
  io.loadAllResult = true;
  // Unlike the load of a single entry, invalidation does not turn this result into a failure; it
  // is passed on through the pointer.
  EXPECT_EQ(zRequestLoadAll(nullptr, true, nullptr, &invalidated), 1);
  EXPECT_TRUE(invalidated);
}

TEST_F(EditGateTest, ReentryIsRefusedAndTheFlagStaysUntilTheOuterLoadEnds) {
  zcEntry* a = Entry(en, L"a");
  UseDriver(true);
  // These starting values differ from the expected ones, so a nested call that never ran could not
  // pass.
  bool inner = true;
  int innerAll = 7;
  bool flagDuring = false;
  // Limits the nesting to one round: if the inner load did reach the driver, this callback would
  // otherwise call itself without end.
  bool once = true;
  io.duringLoad = [&] {
    if (!once) return;
    once = false;
    inner = zRequestLoad(a);
    innerAll = zRequestLoadAll(nullptr, true, nullptr, nullptr);
    flagDuring = g_bInRequestLoad.load();
  };
  EXPECT_TRUE(zRequestLoad(a));
  EXPECT_FALSE(inner);
  EXPECT_EQ(innerAll, -1);
  EXPECT_TRUE(flagDuring);
  EXPECT_FALSE(g_bInRequestLoad.load());
  EXPECT_EQ(io.loadCalls, 1);
}

TEST_F(EditGateTest, DocumentRootAndDriverFlags) {
  EXPECT_TRUE(zDocumentHasRoot(doc.get()));
  EXPECT_FALSE(zDocumentHasRoot(nullptr));
  EXPECT_EQ(GetIOFlags(nullptr), 0);
}

}  // namespace
