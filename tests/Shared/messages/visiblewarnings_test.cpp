#include "Shared/messages/visiblewarnings.h"

#include "fakepresenter.h"

#include "quendle/base/log.h"
#include "quendle/base/thread.h"
#include "quendle/runtime/appcontext.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace
{
class VisibleWarningBoxes : public testing::Test
{
protected:
    void SetUp() override
    {
        zcThreads::SetMainThread();
        zApp()->SetNoUserInteraction(false);
        zSetMessageBoxPresenter(&m_Presenter);
        zInstallVisibleWarningBoxes();
    }
    void TearDown() override
    {
        zRemoveVisibleWarningBoxes();
        zSetMessageBoxPresenter(nullptr);
        zApp()->SetNoUserInteraction(false);
    }
    void RunQueued()
    {
        auto calls = std::move(m_Presenter.queued);
        m_Presenter.queued.clear();
        for (auto& call : calls)
            call();
    }
    static bool Logged(const std::string& line)
    {
        return zcLog::GetRecentLines(40).find(line) != std::string::npos;
    }

    FakePresenter m_Presenter;
};

TEST_F(VisibleWarningBoxes, WarningsFromAnyThreadShowOneBoxAfterTheCurrentEvent)
{
    moLogVisibleWarning("Delete: Error: Could not check out or modify all required entries");
    std::thread worker([] { moLogVisibleWarning(L"from a worker %d", 2); });
    worker.join();
    EXPECT_TRUE(m_Presenter.boxes.empty()) << "nothing is shown inside the event that warned";
    ASSERT_EQ(m_Presenter.queued.size(), 1u);
    RunQueued();
    ASSERT_EQ(m_Presenter.boxes.size(), 1u);
    const auto& box = m_Presenter.boxes[0];
    EXPECT_EQ(box.message, "Delete: Error: Could not check out or modify all required entries\nfrom a worker 2");
    EXPECT_EQ(box.style & (wxICON_WARNING | wxICON_ERROR | wxICON_QUESTION | wxICON_INFORMATION), wxICON_WARNING);
    EXPECT_EQ(zMessageBoxButtons(box.style), wxOK);
    EXPECT_TRUE(box.onMainThread);
    EXPECT_TRUE(Logged("from a worker 2"));

    // A later warning gets a box of its own.
    moLogVisibleWarning("second");
    RunQueued();
    ASSERT_EQ(m_Presenter.boxes.size(), 2u);
    EXPECT_EQ(m_Presenter.boxes[1].message, "second");
}

TEST_F(VisibleWarningBoxes, ASentenceWarnedTwiceBeforeItsBoxShowsIsInTheBoxOnce)
{
    // One edit asks for the check-out of a held entry twice (say, key press and character), and
    // each refusal warns with the same sentence; another entry's refusal is a sentence of its own.
    const char* held = "The entry \"bank\" is checked out by other; it cannot be edited until they save.";
    moLogVisibleWarning("%s", held);
    moLogVisibleWarning("%s", held);
    moLogVisibleWarning("The entry \"river\" is checked out by other; it cannot be edited until they save.");
    moLogVisibleWarning("%s", held);
    RunQueued();
    ASSERT_EQ(m_Presenter.boxes.size(), 1u);
    EXPECT_EQ(m_Presenter.boxes[0].message,
              std::string(held) + "\nThe entry \"river\" is checked out by other; it cannot be edited until they save.");
    // Once shown, the same sentence warned again gets a box again.
    moLogVisibleWarning("%s", held);
    RunQueued();
    ASSERT_EQ(m_Presenter.boxes.size(), 2u);
    EXPECT_EQ(m_Presenter.boxes[1].message, held);
}

TEST_F(VisibleWarningBoxes, AWarningWhileABoxIsUpWaitsForItToCloseAndNeverStacksOnIt)
{
    // A background job reports while the user reads an earlier warning: the report must not open
    // over that box (a click meant for the box in front would close the new one unread and leave
    // the first up), but right after it, in a box of its own.
    moLogVisibleWarning("TIME:GENERATE_INDEX:8 ms");
    int boxesWhenClosed = -1;
    m_Presenter.whileShown = [&] {
        moLogVisibleWarning("Possible authentication error, check password");
        moLogVisibleWarning("2 file(s) were not sent");
        moLogVisibleWarning("Possible authentication error, check password");
        RunQueued();  // the box's own loop runs the calls queued meanwhile
        boxesWhenClosed = (int)m_Presenter.boxes.size();
    };
    RunQueued();
    EXPECT_EQ(boxesWhenClosed, 1) << "no box opened while the first was up";
    EXPECT_EQ(m_Presenter.deepest, 1);
    RunQueued();
    ASSERT_EQ(m_Presenter.boxes.size(), 2u) << "the report is shown once the first box is closed";
    EXPECT_EQ(m_Presenter.boxes[0].message, "TIME:GENERATE_INDEX:8 ms");
    EXPECT_EQ(m_Presenter.boxes[1].message, "Possible authentication error, check password\n2 file(s) were not sent");
    EXPECT_TRUE(m_Presenter.queued.empty());

    // Unattended by the time the first box closes: what waited is only logged.
    moLogVisibleWarning("first");
    m_Presenter.whileShown = [&] {
        moLogVisibleWarning("waiting");
        RunQueued();
        zApp()->SetNoUserInteraction(true);
    };
    RunQueued();
    RunQueued();
    ASSERT_EQ(m_Presenter.boxes.size(), 3u);
    EXPECT_EQ(m_Presenter.boxes[2].message, "first");
    EXPECT_TRUE(Logged("waiting"));
}

TEST_F(VisibleWarningBoxes, UnattendedRunsOnlyLogThem)
{
    zApp()->SetNoUserInteraction(true);
    moLogVisibleWarning("unattended warning 1");
    EXPECT_TRUE(m_Presenter.queued.empty());
    EXPECT_TRUE(Logged("unattended warning 1"));

    // A box queued while interactive is dropped when the run has become unattended since.
    zApp()->SetNoUserInteraction(false);
    moLogVisibleWarning("unattended warning 2");
    zApp()->SetNoUserInteraction(true);
    RunQueued();
    EXPECT_TRUE(m_Presenter.boxes.empty());
    EXPECT_TRUE(Logged("unattended warning 2"));
}

TEST_F(VisibleWarningBoxes, WithoutAWindowLayerOrAfterRemovalTheyAreOnlyLogged)
{
    zSetMessageBoxPresenter(nullptr);
    moLogVisibleWarning("no presenter");
    zSetMessageBoxPresenter(&m_Presenter);
    EXPECT_TRUE(m_Presenter.queued.empty());
    EXPECT_TRUE(Logged("no presenter"));

    m_Presenter.acceptPosts = false;  // the GUI thread is gone
    moLogVisibleWarning("no GUI thread");
    m_Presenter.acceptPosts = true;
    moLogVisibleWarning("GUI thread back");
    RunQueued();
    ASSERT_EQ(m_Presenter.boxes.size(), 1u);
    EXPECT_EQ(m_Presenter.boxes[0].message, "GUI thread back");

    zRemoveVisibleWarningBoxes();
    moLogVisibleWarning("after removal");
    EXPECT_TRUE(m_Presenter.queued.empty());
    EXPECT_TRUE(Logged("after removal"));
}
} // namespace
