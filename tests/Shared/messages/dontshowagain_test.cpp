/*
 * Checks zMessageBoxDontShowAgain, which puts a question with a check box and remembers an
 * agreeing answer as a boolean property. The fixture connects a FakePresenter and a property set,
 * Ask sends the question through both, and Stored reads back what was remembered. A test scripts
 * the presenter's answer first, then compares the returned value, the recorded boxes and the
 * stored flag. The main thread, the unattended switch and the presenter are set outside the
 * fixture object, so SetUp puts them in a known state and TearDown undoes the last two.
 */
#include "Shared/messages/dontshowagain.h"

#include "fakepresenter.h"

#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/properties.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
const std::wstring kPath = L"/UserInterface";
const std::wstring kKey = L"DontShowDTDEditorOpenWarning";
// No is the default button here, so a wxYES from an unattended or skipped box can't be mistaken
// for the default answer.
const long kAsk = wxYES_NO | wxNO_DEFAULT | wxICON_WARNING;

class DontShowAgain : public testing::Test
{
protected:
    void SetUp() override
    {
        zcThreads::SetMainThread();
        zApp()->SetNoUserInteraction(false);
        zSetMessageBoxPresenter(&m_Presenter);
        // Declared as false, and the sole property in the set; a later test counts on that one to
        // show that nothing was added.
        m_Props.AddProperty(zTYPE_BOOL, kPath, kKey, L"0", L"Don't show warning every time");
    }
    void TearDown() override
    {
        // The presenter is a member of the fixture, so the pointer must be cleared before the
        // fixture is destroyed.
        zSetMessageBoxPresenter(nullptr);
        zApp()->SetNoUserInteraction(false);
    }
    int Ask(long style = kAsk, bool noIsCancel = false)
    {
        return zMessageBoxDontShowAgain(&m_Props, kPath, kKey, "Edit the structure?", "Confirm", style, nullptr,
                                        noIsCancel);
    }
    // The fallback is false, so a missing property reads as not remembered.
    bool Stored() const { return m_Props.GetBool(kPath, kKey, false); }

    FakePresenter m_Presenter;
    zcProperties m_Props;
};

// What the person does in the box, and what comes back and is remembered.
TEST_F(DontShowAgain, AnswersAndWhatIsRemembered)
{
    const struct
    {
        long style;
        bool noIsCancel;
        int userEnds;  // the button (or window identifier) the dialog ended with
        bool checked;
        // With noIsCancel a refusal comes back as wxCANCEL: the dialog ending in wxNO gives wxNO
        // in the third row and wxCANCEL in the fourth.
        int answer;
        bool stored;
    } cases[] = {
        {kAsk, false, wxYES, true, wxYES, true},
        {kAsk, false, wxYES, false, wxYES, false},
        {kAsk, false, wxNO, true, wxNO, false},  // No never stores
        {kAsk, true, wxNO, true, wxCANCEL, false},
        {kAsk, true, wxID_CANCEL, false, wxCANCEL, false},  // Escape, close box
        {kAsk, false, wxID_CANCEL, false, wxNO, false},
        {kAsk, true, wxYES, false, wxYES, false},
        {wxOK | wxICON_INFORMATION, false, wxOK, true, wxOK, true},
        {wxOK | wxCANCEL | wxNO_DEFAULT, false, wxCANCEL, true, wxCANCEL, false},  // Cancel never stores
        {wxOK | wxCANCEL, false, wxOK, true, wxOK, true},
    };
    for (const auto& c : cases)
    {
        // A row that stored true would make the next call skip its box, so the flag is put back
        // before the box is asked for again.
        m_Props.SetBool(kPath, kKey, false);
        m_Presenter.boxes.clear();
        m_Presenter.answer = c.userEnds;
        m_Presenter.checkBox = c.checked;
        EXPECT_EQ(Ask(c.style, c.noIsCancel), c.answer) << c.userEnds << " " << c.checked;
        EXPECT_EQ(Stored(), c.stored) << c.userEnds << " " << c.checked;
        ASSERT_EQ(m_Presenter.boxes.size(), 1u);
        EXPECT_TRUE(m_Presenter.boxes[0].withCheckBox);
        EXPECT_EQ(m_Presenter.boxes[0].style, c.style);
        EXPECT_EQ(m_Presenter.boxes[0].caption, "Confirm");
    }
}

TEST_F(DontShowAgain, ASetKeySkipsTheBoxAndCountsAsYes)
{
    m_Presenter.answer = wxYES;
    m_Presenter.checkBox = true;
    EXPECT_EQ(Ask(), wxYES);
    ASSERT_TRUE(Stored());
    m_Presenter.answer = wxNO;  // would refuse if it were asked again
    // Even a box with just an OK button, or one whose default is Cancel, returns wxYES once the
    // key is set, so callers must accept wxYES whatever style they passed.
    for (long style : {kAsk, long(wxOK | wxCANCEL | wxNO_DEFAULT), long(wxOK)})
        EXPECT_EQ(Ask(style, true), wxYES) << style;
    EXPECT_EQ(m_Presenter.boxes.size(), 1u);

    // Switched off elsewhere (the preferences), the question comes back.
    m_Props.SetBool(kPath, kKey, false);
    EXPECT_EQ(Ask(), wxNO);
    EXPECT_EQ(m_Presenter.boxes.size(), 2u);
}

TEST_F(DontShowAgain, WithoutASetOrKeyThereIsNoCheckBoxAndNothingIsStored)
{
    m_Presenter.answer = wxYES;
    m_Presenter.checkBox = true;
    EXPECT_EQ(zMessageBoxDontShowAgain(nullptr, kPath, kKey, "m", "c", kAsk), wxYES);
    EXPECT_EQ(zMessageBoxDontShowAgain(&m_Props, kPath, L"", "m", "c", kAsk), wxYES);
    ASSERT_EQ(m_Presenter.boxes.size(), 2u);
    EXPECT_FALSE(m_Presenter.boxes[0].withCheckBox);
    EXPECT_FALSE(m_Presenter.boxes[1].withCheckBox);
    EXPECT_FALSE(Stored());
    // Still the one property from SetUp: asking with an empty key didn't declare a new one.
    EXPECT_EQ(m_Props.GetNumProperties(), 1u);
}

TEST_F(DontShowAgain, UnattendedIsYesWithoutABox)
{
    zApp()->SetNoUserInteraction(true);
    // The scripted No would come back if a box were drawn. Unlike a plain zMessageBox question,
    // which is refused when unattended, this one is agreed to.
    m_Presenter.answer = wxNO;
    EXPECT_EQ(Ask(), wxYES);
    EXPECT_EQ(Ask(wxOK | wxCANCEL | wxNO_DEFAULT, true), wxYES);
    EXPECT_TRUE(m_Presenter.boxes.empty());
    EXPECT_FALSE(Stored());
}

TEST_F(DontShowAgain, AskedFromAWorkerItIsRefusedNotShown)
{
    m_Presenter.answer = wxYES;
    m_Presenter.checkBox = true;
    int answers[2] = {0, 0};
    std::thread worker([&] {
        answers[0] = Ask();
        answers[1] = Ask(kAsk, true);
    });
    // Joining first makes the worker's writes to answers visible here and keeps the captured
    // locals alive while it runs.
    worker.join();
    EXPECT_EQ(answers[0], wxNO);
    EXPECT_EQ(answers[1], wxCANCEL);
    EXPECT_TRUE(m_Presenter.boxes.empty());
    EXPECT_FALSE(Stored());
    EXPECT_NE(zcLog::GetRecentLines(10).find("Programming error: a question was asked off the GUI thread"),
              std::string::npos);
}

TEST_F(DontShowAgain, WithoutAWindowLayerItIsRefused)
{
    zSetMessageBoxPresenter(nullptr);
    EXPECT_EQ(Ask(), wxNO);
    EXPECT_FALSE(Stored());
}
} // namespace
