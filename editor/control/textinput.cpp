/*
 * Keeps one presenter in a function-local static and passes text requests on to it.
 */
#include "editor/control/textinput.h"

#include <utility>

#include "quendle/runtime/appcontext.h"

namespace {

zTextInputPresenter& Presenter()
{
    static zTextInputPresenter presenter;
    return presenter;
}

}  // namespace

void zSetTextInputPresenter(zTextInputPresenter presenter)
{
    Presenter() = std::move(presenter);
}

bool zAskTextInput(const zsTextInputRequest& request, std::wstring& value)
{
    // Works on a copy, so replacing the presenter during its own call cannot destroy it.
    const zTextInputPresenter presenter = Presenter();
    if (!presenter || zApp()->GetNoUserInteraction())
        return true;
    return presenter(request, value);
}
