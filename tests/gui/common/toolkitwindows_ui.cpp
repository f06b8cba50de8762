#include "tests/gui/common/toolkitwindows_ui.h"

#include <dlfcn.h>

#include <wx/choice.h>

namespace zdgui
{
void* ShownToolkitWindow(const std::string& wanted)
{
    using fnList = void* (*)();
    using fnTitle = const char* (*)(void*);
    using fnVisible = int (*)(void*);
    static auto list = reinterpret_cast<fnList>(dlsym(RTLD_DEFAULT, "gtk_window_list_toplevels"));
    static auto title = reinterpret_cast<fnTitle>(dlsym(RTLD_DEFAULT, "gtk_window_get_title"));
    static auto visible = reinterpret_cast<fnVisible>(dlsym(RTLD_DEFAULT, "gtk_widget_get_visible"));
    if (!list || !title || !visible)
        return nullptr;
    struct GList
    {
        void* data;
        GList* next;
        GList* prev;
    };
    void* found = nullptr;
    for (auto* l = static_cast<GList*>(list()); l; l = l->next)
        if (const char* t = title(l->data); t && wanted == t && visible(l->data))
            found = l->data;
    return found;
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
    if (!find(*static_cast<void**>(widget), "popup-shown"))
        return false;
    int shown = 0;
    get(widget, "popup-shown", &shown, nullptr);
    return shown != 0;
}
} // namespace zdgui
