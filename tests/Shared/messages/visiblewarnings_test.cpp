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
