/*
 * Checks zMessageBox and its helpers: how a style becomes buttons, a default, a safe answer and a
 * log line, and where a box may be drawn. Calls on the GUI thread reach FakePresenter::Show at
 * once, notices from a worker are queued through PostToGUIThread, and questions that can't be put
 * to anyone get the safe answer. The helper tests are plain tables without a fixture, while the
 * MessagesBox tests need the presenter, the main thread and the unattended switch that SetUp
 * prepares. The last test covers zAfterMessageBoxes, which holds calls back until no box is up.
 */
#include "Shared/messages/messagebox.h"

#include "fakepresenter.h"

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
class MessagesBox : public testing::Test
{
protected:
    void SetUp() override
    {
        // Marks the thread running the test as the GUI thread, so a std::thread started in a test
        // counts as a worker.
        zcThreads::SetMainThread();
        zApp()->SetNoUserInteraction(false);
        zSetMessageBoxPresenter(&m_Presenter);
    }
    void TearDown() override
    {
        zSetMessageBoxPresenter(nullptr);
        // Handlers set in a test capture its locals by reference, so the handler must not stay
        // installed after the test ends.
        zSetVisibleWarningHandler({});
        zApp()->SetNoUserInteraction(false);
    }
    static bool Logged(const std::string& line)
    {
        // A substring search, so anything the log puts before or after the text doesn't matter,
        // but the line has to be among the last 20.
        return zcLog::GetRecentLines(20).find(line) != std::string::npos;
    }

    FakePresenter m_Presenter;
    // A made-up address that is compared and passed along, which lets a test tell a parent that
    // was handed on from one replaced by null.
    wxWindow* const m_pParent = reinterpret_cast<wxWindow*>(0x1000);  // never dereferenced
};

// The button bits don't affect the line: wxICON_ERROR with wxYES_NO still gives MSG:ERROR:. Two
// icon bits together name no kind, so that line falls back to the plain MSG: prefix.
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
    // An empty caption is replaced by this localized name, so it is set here to give the first box
    // a known caption.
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
    EXPECT_EQ(zMessageBox("Backup may be partial", "", wxICON_WARNING | wxOK), wxOK);
    EXPECT_TRUE(m_Presenter.boxes.empty());
    EXPECT_TRUE(Logged("MSG:WARNING:Backup may be partial"));
    EXPECT_TRUE(warnings.empty());  // visible warnings are quiet without user interaction

    // The line goes out as a visible warning: a handler that is not silenced sees it.
    zSetVisibleWarningsQuiet(false);
    // A style of 0 has no icon bit, so the text that reaches the handler carries MSG: without a
    // kind.
    zMessageBox("Second", "", 0);
    // Made quiet again before the checks, because a failing ASSERT leaves the test at once and
    // would skip a later reset.
    zSetVisibleWarningsQuiet(true);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(L"MSG:Second"), std::wstring::npos);
}

TEST_F(MessagesBox, CallFromAWorkerIsHandedToTheGUIThread)
{
    int answer = 0;
    // A notice has one possible answer, so the worker gets wxOK straight away and doesn't wait for
    // the box to be drawn.
    std::thread worker([&] { answer = zMessageBox("Done in background", "", wxICON_ERROR, m_pParent); });
    worker.join();
    EXPECT_EQ(answer, wxOK);
    EXPECT_TRUE(m_Presenter.boxes.empty());  // nothing drawn on the worker
    ASSERT_EQ(m_Presenter.queued.size(), 1u);

    // The test thread was marked as the GUI thread in SetUp, so running the queued call here draws
    // the box with onMainThread set.
    m_Presenter.queued[0]();  // the GUI thread runs the queued call
    ASSERT_EQ(m_Presenter.boxes.size(), 1u);
    EXPECT_TRUE(m_Presenter.boxes[0].onMainThread);
    EXPECT_EQ(m_Presenter.boxes[0].message, "Done in background");
    EXPECT_EQ(m_Presenter.boxes[0].parent, nullptr);  // the parent may be gone by then
    EXPECT_TRUE(Logged("MSG:ERROR:Done in background"));
}

TEST_F(MessagesBox, WorkerWithoutAGUIThreadStillLogs)
{
    // PostToGUIThread now returns false and queues nothing, so the log is the one place left for
    // the text.
    m_Presenter.acceptPosts = false;
    std::thread worker([] { zMessageBox("Nobody listens", "", wxICON_QUESTION); });
    worker.join();
    EXPECT_TRUE(m_Presenter.boxes.empty());
    EXPECT_TRUE(Logged("MSG:QUESTION:Nobody listens"));

    // The second case has no presenter at all, not merely one that refuses posts; the line must
    // still be logged.
    zSetMessageBoxPresenter(nullptr);
    std::thread second([] { zMessageBox("Nobody at all", "", 0); });
    second.join();
    EXPECT_TRUE(Logged("MSG:Nobody at all"));
}

// Which buttons a style asks for, which one has the default, and what "nobody answered" means.
TEST(MessagesButtons, StyleNamesButtonsDefaultAndSafeAnswer)
{
    const struct
    {
        long style;
        long buttons;
        // A default flag for a button the box lacks moves to the refusing button it has: wxOK |
        // wxCANCEL with wxNO_DEFAULT gives wxCANCEL, and wxYES_NO with wxCANCEL_DEFAULT gives
        // wxNO. With OK alone the flag has no effect.
        int defaultButton;
        // Cancel when the box has it, otherwise No, otherwise OK. It doesn't follow the default
        // button: wxYES_NO defaults to wxYES but its safe answer is wxNO.
        int safe;
    } cases[] = {
        {0, wxOK, wxOK, wxOK},
        {wxOK | wxCENTRE | wxICON_ERROR, wxOK, wxOK, wxOK},
        {wxYES_NO, wxYES | wxNO, wxYES, wxNO},
        {wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, wxYES | wxNO, wxNO, wxNO},
        {wxYES, wxYES | wxNO, wxYES, wxNO},  // one half of a pair stands for both
        {wxNO, wxYES | wxNO, wxYES, wxNO},
        {wxYES_NO | wxOK, wxYES | wxNO, wxYES, wxNO},
        {wxYES_NO | wxCANCEL, wxYES | wxNO | wxCANCEL, wxYES, wxCANCEL},
        {wxYES_NO | wxCANCEL | wxNO_DEFAULT, wxYES | wxNO | wxCANCEL, wxNO, wxCANCEL},
        {wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT, wxYES | wxNO | wxCANCEL, wxCANCEL, wxCANCEL},
        {wxOK | wxCANCEL, wxOK | wxCANCEL, wxOK, wxCANCEL},
        {wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxICON_QUESTION, wxOK | wxCANCEL, wxCANCEL, wxCANCEL},
        {wxOK | wxCANCEL | wxNO_DEFAULT, wxOK | wxCANCEL, wxCANCEL, wxCANCEL},
        {wxCANCEL, wxOK | wxCANCEL, wxOK, wxCANCEL},
        {wxYES_NO | wxCANCEL_DEFAULT, wxYES | wxNO, wxNO, wxNO},
        {wxOK | wxNO_DEFAULT, wxOK, wxOK, wxOK},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(zMessageBoxButtons(c.style), c.buttons) << std::hex << c.style;
        EXPECT_EQ(zMessageBoxDefaultButton(c.style), c.defaultButton) << std::hex << c.style;
        EXPECT_EQ(zMessageBoxSafeAnswer(c.style), c.safe) << std::hex << c.style;
        // A box counts as a question as soon as it offers more than OK. That decides whether a
        // worker's call can be queued or has to be refused.
        EXPECT_EQ(zMessageBoxIsQuestion(c.style), c.buttons != wxOK) << std::hex << c.style;
    }
}

// The button the dialog ended with is the answer when the box has it; anything else (Escape, the
// close box, a stray identifier) is the safe answer.
TEST(MessagesButtons, EndingIdentifierMapsToTheAnswer)
{
    const long yesNo = wxYES_NO, yesNoCancel = wxYES_NO | wxCANCEL, okCancel = wxOK | wxCANCEL;
    const struct
    {
        // The same button may arrive as a flag such as wxYES or as a window identifier such as
        // wxID_YES, and both must map to the flag. wxID_OK on a Yes/No box matches no button
        // there, so it becomes wxNO.
        int endedWith;
        long style;
        int answer;
    } cases[] = {
        {wxID_YES, yesNo, wxYES},        {wxID_NO, yesNo, wxNO},
        {wxID_CANCEL, yesNo, wxNO},      {wxID_OK, yesNo, wxNO},
        {wxYES, yesNoCancel, wxYES},     {wxNO, yesNoCancel, wxNO},
        {wxCANCEL, yesNoCancel, wxCANCEL}, {wxID_CANCEL, yesNoCancel, wxCANCEL},
        {wxID_OK, okCancel, wxOK},       {wxID_YES, okCancel, wxCANCEL},
        {wxID_CANCEL, okCancel, wxCANCEL}, {0, okCancel, wxCANCEL},
        {wxID_OK, wxOK, wxOK},           {wxID_CANCEL, wxOK, wxOK},
        {-1, yesNoCancel, wxCANCEL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zMessageBoxAnswerFor(c.endedWith, c.style), c.answer) << c.endedWith << " " << std::hex << c.style;
}

TEST_F(MessagesBox, TheUsersAnswerComesBack)
{
    const struct
    {
        long style;
        int userEnds;
        int answer;
    } cases[] = {
        {wxYES_NO | wxCANCEL | wxICON_QUESTION, wxYES, wxYES},
        {wxYES_NO | wxCANCEL | wxICON_QUESTION, wxNO, wxNO},
        {wxYES_NO | wxCANCEL | wxICON_QUESTION, wxCANCEL, wxCANCEL},
        {wxYES_NO | wxNO_DEFAULT, wxID_YES, wxYES},
        {wxOK | wxCANCEL, wxOK, wxOK},
        {wxOK | wxCANCEL, wxID_CANCEL, wxCANCEL},
        {wxYES_NO, wxOK, wxNO},  // a button the box does not have refuses
    };
    for (const auto& c : cases)
    {
        // The fake returns this value untouched, so turning wxID_YES into wxYES, or a wxOK the box
        // lacks into wxNO, has to happen in zMessageBox.
        m_Presenter.answer = c.userEnds;
        EXPECT_EQ(zMessageBox("Save the changes?", "Confirm", c.style, m_pParent), c.answer) << c.userEnds;
        ASSERT_FALSE(m_Presenter.boxes.empty());
        // The boxes pile up over the rows, so the last one belongs to this row. Its style must
        // arrive unchanged, default flag and icon included.
        EXPECT_EQ(m_Presenter.boxes.back().style, c.style);  // the window draws the asked buttons
    }
    EXPECT_TRUE(Logged("MSG answer: Cancel"));
}

TEST_F(MessagesBox, UnattendedQuestionsGetTheSafeAnswerWithoutAWindow)
{
    zApp()->SetNoUserInteraction(true);
    m_Presenter.answer = wxYES;  // would agree if it were asked
    EXPECT_EQ(zMessageBox("Install?", "", wxYES_NO | wxICON_QUESTION), wxNO);
    EXPECT_EQ(zMessageBox("Save changes?", "", wxYES_NO | wxCANCEL), wxCANCEL);
    EXPECT_EQ(zMessageBox("Leave locked?", "", wxOK | wxCANCEL), wxCANCEL);
    // A notice has nothing to refuse, so its safe answer is the same wxOK a user would give.
    EXPECT_EQ(zMessageBox("Done", "", wxOK | wxICON_INFORMATION), wxOK);
    EXPECT_TRUE(m_Presenter.boxes.empty());
    EXPECT_TRUE(Logged("MSG:QUESTION:Install?"));
}

TEST_F(MessagesBox, AQuestionFromAWorkerIsRefusedAndLoggedAsAProgrammingError)
{
    m_Presenter.answer = wxYES;
    // Zero is none of the answers, so an entry the worker didn't fill would fail the checks below.
    int answers[2] = {0, 0};
    std::thread worker([&] {
        answers[0] = zMessageBox("Overwrite the file?", "", wxYES_NO | wxICON_QUESTION, m_pParent);
        answers[1] = zMessageBox("Close anyway?", "", wxOK | wxCANCEL);
    });
    worker.join();
    EXPECT_EQ(answers[0], wxNO);
    EXPECT_EQ(answers[1], wxCANCEL);
    EXPECT_TRUE(m_Presenter.boxes.empty());
    EXPECT_TRUE(m_Presenter.queued.empty());  // not asked later either: the worker acted already
    EXPECT_TRUE(Logged("Programming error: a question was asked off the GUI thread and answered No"));
    EXPECT_TRUE(Logged("MSG:QUESTION:Overwrite the file?"));
}

TEST_F(MessagesBox, WithoutAWindowLayerAQuestionIsRefused)
{
    zSetMessageBoxPresenter(nullptr);
    EXPECT_EQ(zMessageBox("Run the scripts?", "", wxYES_NO), wxNO);
    EXPECT_EQ(zMessageBox("Notice", "", wxOK), wxOK);
}
} // namespace

namespace
{
TEST_F(MessagesBox, ALaterReportWaitsUntilNoBoxIsUpAndKeepsItsOrder)
{
    // Plays one pass of the GUI thread's event loop. The queue is taken out before the calls run
    // because a call may queue another: that would grow the vector being walked, and the new call
    // belongs to the next pass.
    auto run = [&] {
        auto calls = std::move(m_Presenter.queued);
        // A moved-from vector is valid but its contents are unspecified, so it is emptied
        // explicitly.
        m_Presenter.queued.clear();
        for (auto& call : calls)
            call();
    };
    std::vector<std::string> ran;
    // No box up: after the current event.
    ASSERT_TRUE(zAfterMessageBoxes([&] { ran.push_back("at once"); }));
    EXPECT_TRUE(ran.empty());
    run();
    EXPECT_EQ(ran, std::vector<std::string>{"at once"});

    // Due while a question is up (and while a box opened over it): they wait for the last box to
    // close, then run in order, each after the event that closed it.
    ran.clear();
    m_Presenter.answer = wxYES;
    bool upInside = false;
    // Show raises its depth before it calls this, so the code inside runs as if from the modal
    // loop of an open question.
    m_Presenter.whileShown = [&] {
        upInside = zMessageBoxIsUp();
        zAfterMessageBoxes([&] { ran.push_back("first report"); });
        std::thread worker([&] { zAfterMessageBoxes([&] { ran.push_back("from a worker"); }); });
        // The join fixes the order: the worker's report is registered second, before the inner box
        // adds the third.
        worker.join();
        // Show took the running function out of whileShown before calling it, so a new one can be
        // set here without destroying the one in progress. The inner zMessageBox then picks it up.
        m_Presenter.whileShown = [&] {
            zAfterMessageBoxes([&] { ran.push_back("third report"); });
            run();  // the inner box's loop
        };
        zMessageBox("inner", wxString(), wxOK);
        // The inner box is closed by now, but the question is still up, so this pass must not run
        // any of the three reports.
        run();  // the question's loop runs the calls queued meanwhile
        ran.push_back("question still up");
    };
    EXPECT_EQ(zMessageBox("Go on?", wxString(), wxYES_NO | wxICON_QUESTION), wxYES);
    EXPECT_TRUE(upInside);
    EXPECT_FALSE(zMessageBoxIsUp());
    EXPECT_EQ(ran, std::vector<std::string>{"question still up"}) << "nothing runs before the box's caller goes on";
    // The question has returned and no box is left, so a single pass now runs all three in the
    // order they were registered.
    run();
    EXPECT_EQ(ran, (std::vector<std::string>{"question still up", "first report", "from a worker", "third report"}));
    // Two boxes at once at the deepest point, the question and the inner one; the reports opened
    // none.
    EXPECT_EQ(m_Presenter.deepest, 2);

    // Without a window layer the call is refused.
    zSetMessageBoxPresenter(nullptr);
    EXPECT_FALSE(zAfterMessageBoxes([&] { ran.push_back("never"); }));
}
} // namespace
