#pragma once
// The text-input dialog's answer to the core's text-input view (zcViewTextInput): one multi-line
// field per value, labelled from the view's labels, titled with the view's title.
#include "Shared/dialogs/textinput.h"

#include <functional>

class zcViewTextInput;

/// The rows for the view: per value in order, its label (empty when it has none), the value,
/// multi-line, every other flag off, the default height, no control.
std::vector<zsTextInputField> zTextInputViewFields(const zcViewTextInput& view);

/// Asks for the rows with the message and title given; true on OK (zGetTextInputValuesFromUser).
using zTextInputAsker =
    std::function<bool(std::vector<zsTextInputField>& fields, const wchar_t* message, const wchar_t* title)>;

/// Asks for the view's values with `ask` (the title as both message and title); on true each
/// row's result becomes the view's value and the answer is true; otherwise the values stay.
bool zGetTextInputViewData(zcViewTextInput& view, const zTextInputAsker& ask);
