#include "Shared/messages/messagebox.h"

#include "quendle/base/log.h"
#include "quendle/base/thread.h"
#include "quendle/loc/locengine.h"
#include "quendle/runtime/appcontext.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
// Stands in for the window layer: records the boxes it is asked to draw and keeps queued calls
// until the test runs them as the GUI thread.
struct FakePresenter : zcMessageBoxPresenter
{
    struct Box
    {
        wxString message, caption;
        long style;
        wxWindow* parent;
        bool onMainThread;
    };
    std::vector<Box> boxes;
    std::vector<std::function<void()>> queued;
    bool acceptPosts = true;

    int Show(const wxString& message, const wxString& caption, long style, wxWindow* parent) override
    {
        boxes.push_back({message, caption, style, parent, zcThreads::IsMainThread()});
        return wxOK;
    }
    bool PostToGUIThread(std::function<void()> call) override
    {
        if (!acceptPosts)
            return false;
        queued.push_back(std::move(call));
        return true;
    }
};

class MessagesBox : public testing::Test
{
protected:
    void SetUp() override
    {
        zcThreads::SetMainThread();
        zApp()->SetNoUserInteraction(false);
        zSetMessageBoxPresenter(&m_Presenter);
    }
    void TearDown() override
    {
        zSetMessageBoxPresenter(nullptr);
        zSetVisibleWarningHandler({});
        zApp()->SetNoUserInteraction(false);
    }
    static bool Logged(const std::string& line)
    {
        return zcLog::GetRecentLines(20).find(line) != std::string::npos;
    }

    FakePresenter m_Presenter;
    wxWindow* const m_pParent = reinterpret_cast<wxWindow*>(0x1000);  // never dereferenced
};

TEST(MessagesLogLine, KindFollowsTheIconBits)
{
    const struct
    {
        long style;
        const char* line;
    } cases[] = {
        {0, "MSG:text"},
        {wxOK, "MSG:text"},
        {wxICON_INFORMATION | wxOK, "MSG:INFO:text"},  // 0x804
        {wxICON_WARNING, "MSG:WARNING:text"},
        {wxICON_ERROR | wxYES_NO, "MSG:ERROR:text"},
        {wxICON_QUESTION, "MSG:QUESTION:text"},
        {wxICON_WARNING | wxICON_ERROR, "MSG:text"},  // no single kind
    };
    for (const auto& c : cases)
        EXPECT_EQ(zMessageBoxLogLine("text", c.style), c.line) << c.style;
}

TEST_F(MessagesBox, ShownOnTheGUIThreadAndLogged)
{
    g_LocEngine.SetLocString("APPLICATION_NAME", L"Zedra");
    EXPECT_EQ(zMessageBox("Saved 3 entries", "", wxICON_INFORMATION | wxOK, m_pParent), wxOK);
    EXPECT_EQ(zMessageBox("Careful", "Own caption", wxICON_WARNING), wxOK);
    ASSERT_EQ(m_Presenter.boxes.size(), 2u);
    EXPECT_EQ(m_Presenter.boxes[0].caption, "Zedra");
    EXPECT_EQ(m_Presenter.boxes[0].parent, m_pParent);
    EXPECT_EQ(m_Presenter.boxes[1].caption, "Own caption");
    EXPECT_TRUE(Logged("MSG:INFO:Saved 3 entries"));
    EXPECT_TRUE(Logged("MSG:WARNING:Careful"));
}

TEST_F(MessagesBox, NoUserInteractionLogsAVisibleWarningInstead)
{
    std::vector<std::wstring> warnings;
    zSetVisibleWarningHandler([&](const std::wstring& text) { warnings.push_back(text); });
    zApp()->SetNoUserInteraction(true);
    EXPECT_EQ(zMessageBox("Backup may be partial", "", wxICON_WARNING | wxYES_NO), wxOK);
    EXPECT_TRUE(m_Presenter.boxes.empty());
    EXPECT_TRUE(Logged("MSG:WARNING:Backup may be partial"));
    EXPECT_TRUE(warnings.empty());  // visible warnings are quiet without user interaction

    // The line goes out as a visible warning: a handler that is not silenced sees it.
    zSetVisibleWarningsQuiet(false);
    zMessageBox("Second", "", 0);
    zSetVisibleWarningsQuiet(true);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(L"MSG:Second"), std::wstring::npos);
}

TEST_F(MessagesBox, CallFromAWorkerIsHandedToTheGUIThread)
{
    int answer = 0;
    std::thread worker([&] { answer = zMessageBox("Done in background", "", wxICON_ERROR, m_pParent); });
    worker.join();
    EXPECT_EQ(answer, wxOK);
    EXPECT_TRUE(m_Presenter.boxes.empty());  // nothing drawn on the worker
    ASSERT_EQ(m_Presenter.queued.size(), 1u);

    m_Presenter.queued[0]();  // the GUI thread runs the queued call
    ASSERT_EQ(m_Presenter.boxes.size(), 1u);
    EXPECT_TRUE(m_Presenter.boxes[0].onMainThread);
    EXPECT_EQ(m_Presenter.boxes[0].message, "Done in background");
    EXPECT_EQ(m_Presenter.boxes[0].parent, nullptr);  // the parent may be gone by then
    EXPECT_TRUE(Logged("MSG:ERROR:Done in background"));
}

TEST_F(MessagesBox, WorkerWithoutAGUIThreadStillLogs)
{
    m_Presenter.acceptPosts = false;
    std::thread worker([] { zMessageBox("Nobody listens", "", wxICON_QUESTION); });
    worker.join();
    EXPECT_TRUE(m_Presenter.boxes.empty());
    EXPECT_TRUE(Logged("MSG:QUESTION:Nobody listens"));

    zSetMessageBoxPresenter(nullptr);
    std::thread second([] { zMessageBox("Nobody at all", "", 0); });
    second.join();
    EXPECT_TRUE(Logged("MSG:Nobody at all"));
}
} // namespace
