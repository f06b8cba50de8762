/*
 * Routes a text-input view's request for data to the modal dialog through two nested callbacks;
 * neither captures anything, so the hook depends on no object's lifetime.
 */
#include "Shared/dialogs/textinputview_ui.h"

#include "Shared/dialogs/textinput_ui.h"
#include "Shared/dialogs/textinputview.h"
#include "quendle/runtime/textinputview.h"

void zInstallTextInputView()
{
    zcViewTextInput::SetGetDataHook([](zcViewTextInput& view) {
        return zGetTextInputViewData(view, [](std::vector<zsTextInputField>& fields, const wchar_t* message,
                                              const wchar_t* title) {
            return zGetTextInputValuesFromUser(nullptr, fields, message, title);
        });
    });
}
