#include "tests/gui/common/toolkitwindows_ui.h"

#include <dlfcn.h>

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
} // namespace zdgui
