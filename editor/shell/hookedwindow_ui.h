#pragma once
// The two halves of a window's hooks that are the same for every window reached through them
// (see multidochook_ui.h, wordwindowhook_ui.h): making the window, and running one of its
// commands on it. The window's area fills its hooks with these when the program loads it.
class wxWindow;

/// Makes a `Window` with `parent` as its parent; what it shows is the window's own constructor's
/// business.
template <class Window>
wxWindow* zNewHookedWindow(wxWindow* parent)
{
    return new Window(parent);
}

template <class Method>
struct zsHookedWindowOf;
template <class Window, class... Args>
struct zsHookedWindowOf<bool (Window::*)(Args...)>
{
    using Type = Window;
};

/// Runs the command `Method` (a member of the window's class answering whether it knew the
/// command) on `window`; false when `window` is not of that class or does not know the command.
template <auto Method, class... Args>
bool zRunHookedCommand(wxWindow* window, Args... args)
{
    auto* target = dynamic_cast<typename zsHookedWindowOf<decltype(Method)>::Type*>(window);
    return target && (target->*Method)(args...);
}
