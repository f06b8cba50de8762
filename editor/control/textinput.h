#pragma once
// The text prompt the controllers need (one labelled field under an explanation), reachable from
// window-free code: the window side installs a presenter that shows the shared text-input dialog.
// Without one, or when user interaction is suppressed, nothing is shown and the prompt counts as
// accepted with the value unchanged.
#include <functional>
#include <string>

struct zsTextInputRequest
{
    std::wstring sTitle;
    std::wstring sExplanation;
    std::wstring sLabel;
    bool bMultiLine = false;
};

/// Shows the request modally; true when accepted (the entered text is then in `value`).
using zTextInputPresenter = std::function<bool(const zsTextInputRequest& request, std::wstring& value)>;
void zSetTextInputPresenter(zTextInputPresenter presenter);

/// Asks for one text; true when accepted (or not shown, see above).
bool zAskTextInput(const zsTextInputRequest& request, std::wstring& value);
