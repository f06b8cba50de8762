/*
 * Looks up GTK and GLib functions by name in the running process with dlsym, so nothing here needs
 * their headers. The search by title is the general search with a title test, and a name that
 * cannot be found ends in null or false. The pointers handed back are GTK's own widgets, with no
 * reference taken for the caller.
 */
#include "tests/gui/common/toolkitwindows_ui.h"

#include <dlfcn.h>

#include <wx/choice.h>

namespace zdgui
{
void* ShownToolkitWindowWhere(const std::function<bool(void*)>& wanted)
{
    using fnList = void* (*)();
    using fnFree = void (*)(void*);
    using fnVisible = int (*)(void*);
    static auto list = reinterpret_cast<fnList>(dlsym(RTLD_DEFAULT, "gtk_window_list_toplevels"));
    static auto freeList = reinterpret_cast<fnFree>(dlsym(RTLD_DEFAULT, "g_list_free"));
    static auto visible = reinterpret_cast<fnVisible>(dlsym(RTLD_DEFAULT, "gtk_widget_get_visible"));
    if (!list || !freeList || !visible)
        return nullptr;
    // Must keep the member order of GLib's GList (data, next, prev), since the nodes walked below
    // are GLib's.
    struct GList
    {
        void* data;
        GList* next;
        GList* prev;
    };
    void* found = nullptr;
    auto* all = static_cast<GList*>(list());
    // The listed windows are not referenced, so `wanted` must not destroy one during the walk.
    for (GList* l = all; l; l = l->next)
        if (visible(l->data) && wanted(l->data))
            found = l->data;
    // Frees the list's nodes but not the windows, so `found` stays usable.
    freeList(all);
    return found;
}

void* ShownToolkitWindow(const std::string& wanted)
{
    using fnTitle = const char* (*)(void*);
    static auto title = reinterpret_cast<fnTitle>(dlsym(RTLD_DEFAULT, "gtk_window_get_title"));
    if (!title)
        return nullptr;
    return ShownToolkitWindowWhere([&](void* window) {
        const char* t = title(window);
        return t && wanted == t;
    });
}

bool ChoiceListShown(wxWindow* choice)
{
    using fnGet = void (*)(void*, const char*, ...);
    using fnHasProperty = void* (*)(void*, const char*);
    static auto get = reinterpret_cast<fnGet>(dlsym(RTLD_DEFAULT, "g_object_get"));
    static auto find = reinterpret_cast<fnHasProperty>(dlsym(RTLD_DEFAULT, "g_object_class_find_property"));
    if (!get || !find || !dynamic_cast<wxChoice*>(choice) || !choice->GetHandle())
        return false;
    // The instance's class is its first member.
    void* widget = choice->GetHandle();
    // Looked up first because g_object_get on an unknown property logs a warning and leaves
    // `shown` unset.
    if (!find(*static_cast<void**>(widget), "popup-shown"))
        return false;
    int shown = 0;
    get(widget, "popup-shown", &shown, nullptr);
    return shown != 0;
}
} // namespace zdgui
