#pragma once
// Stands in for the window layer of the message boxes: records the boxes it is asked to draw,
// answers with what the test scripted, and keeps queued calls until the test runs them as the GUI
// thread.
#include "Shared/messages/messagebox.h"

#include "quendle/base/thread.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

struct FakePresenter : zcMessageBoxPresenter
{
    struct Box
    {
        wxString message, caption;
        long style;
        wxWindow* parent;
        bool onMainThread;
        bool withCheckBox;
    };
    std::vector<Box> boxes;
    std::vector<std::function<void()>> queued;
    bool acceptPosts = true;
    int answer = wxOK;        // what the "user" ends the dialog with (an answer flag or a window id)
    bool checkBox = false;    // the state the "user" leaves the check box in
    // What happens while a box is up (its modal loop runs other events); called once per box.
    std::function<void()> whileShown;
    int depth = 0, deepest = 0;  // boxes up at once: now, and the most seen

    int Show(const wxString& message, const wxString& caption, long style, wxWindow* parent) override
    {
        boxes.push_back({message, caption, style, parent, zcThreads::IsMainThread(), false});
        deepest = std::max(deepest, ++depth);
        if (whileShown)
            std::exchange(whileShown, nullptr)();
        --depth;
        return answer;
    }
    int ShowDontShowAgain(const wxString& message, const wxString& caption, long style, wxWindow* parent,
                          bool withCheckBox, bool& checked) override
    {
        boxes.push_back({message, caption, style, parent, zcThreads::IsMainThread(), withCheckBox});
        checked = withCheckBox && checkBox;
        return answer;
    }
    bool PostToGUIThread(std::function<void()> call) override
    {
        if (!acceptPosts)
            return false;
        queued.push_back(std::move(call));
        return true;
    }
};
