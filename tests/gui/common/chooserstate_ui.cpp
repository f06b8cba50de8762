/*
 * Publishes the state of the shown GTK file chooser as a small text file for another process to
 * poll. StartChooserStateReport starts a timer; on a tick ChooserState finds the chooser window,
 * questions its widgets and builds the text, which is written when it differs from the last one.
 * The GTK and GLib functions are looked up once, at run time, into a table that is tested before
 * use. The file's path and the last text live in two file-level strings, and a path already set
 * also marks the report as started.
 */
#include "tests/gui/common/chooserstate_ui.h"

#include "tests/gui/common/toolkitwindows_ui.h"

#include <wx/timer.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zdgui
{
namespace
{
// Mirrors GLib's own GList field for field, since lists made by the toolkit are walked through it;
// the order and types of the fields must stay as they are.
struct GList
{
    void* data;
    GList* next;
    GList* prev;
};

/// The toolkit's functions, reached by name (the checks do not build against its headers).
struct zsToolkit
{
    using fnListOf = GList* (*)(void*);
    using fnFree = void (*)(GList*);
    using fnFreePtr = void (*)(void*);
    using fnStr = const char* (*)(void*);
    using fnOwnedStr = char* (*)(void*);
    using fnPtr = void* (*)(void*);
    using fnInt = int (*)(void*);
    using fnType = unsigned long (*)();
    using fnIsA = int (*)(void*, unsigned long);
    using fnChildren = int (*)(void*, void*);

    fnFree freeList = Get<fnFree>("g_list_free");
    fnPtr focus = Get<fnPtr>("gtk_window_get_focus");
    fnStr typeName = Get<fnStr>("g_type_name_from_instance");
    fnIsA isA = Get<fnIsA>("g_type_check_instance_is_a");
    fnType chooserType = Get<fnType>("gtk_file_chooser_get_type");
    fnType messageType = Get<fnType>("gtk_message_dialog_get_type");
    fnType containerType = Get<fnType>("gtk_container_get_type");
    fnType entryType = Get<fnType>("gtk_entry_get_type");
    fnType treeType = Get<fnType>("gtk_tree_view_get_type");
    fnListOf children = Get<fnListOf>("gtk_container_get_children");
    fnStr entryText = Get<fnStr>("gtk_entry_get_text");
    fnOwnedStr folder = Get<fnOwnedStr>("gtk_file_chooser_get_current_folder");
    fnPtr model = Get<fnPtr>("gtk_tree_view_get_model");
    fnPtr selection = Get<fnPtr>("gtk_tree_view_get_selection");
    fnChildren rows = Get<fnChildren>("gtk_tree_model_iter_n_children");
    fnInt selected = Get<fnInt>("gtk_tree_selection_count_selected_rows");
    fnFreePtr freeMem = Get<fnFreePtr>("g_free");

    bool Loaded() const
    {
        // typeName is not required here: ChooserState tests it separately and prints an empty type
        // name without it.
        return freeList && focus && isA && chooserType && messageType && containerType &&
               entryType && treeType && children && entryText && folder && model && selection && rows && selected &&
               freeMem;
    }
    bool Is(void* w, fnType type) const { return w && isA(w, type()); }

    /// The first tree view below `w`: the chooser's file list (its places are a list box).
    void* FileList(void* w) const
    {
        // Searches depth first and gives the first match, or null when neither the widget nor
        // anything below it is a tree view.
        if (Is(w, treeType))
            return w;
        if (!Is(w, containerType))
            return nullptr;
        GList* all = children(w);
        void* found = nullptr;
        for (GList* l = all; l && !found; l = l->next)
            found = FileList(l->data);
        // gtk_container_get_children hands over the list but not the widgets in it, so the list's
        // nodes are freed and the widgets left alone.
        freeList(all);
        return found;
    }

private:
    template <typename T>
    static T Get(const char* name)
    {
        // RTLD_DEFAULT searches the libraries already loaded into the process, so a function that
        // is not there gives null here instead of an error when linking.
        return reinterpret_cast<T>(dlsym(RTLD_DEFAULT, name));
    }
};

const zsToolkit& Toolkit()
{
    static const zsToolkit t;
    return t;
}

std::string g_sPath;
std::string g_sWritten;

/// The state text of the last shown chooser; empty without the toolkit's functions.
std::string ChooserState()
{
    const zsToolkit& t = Toolkit();
    if (!t.Loaded())
        return {};
    void* dialog = ShownToolkitWindowWhere([&](void* window) { return t.Is(window, t.chooserType); });
    if (!dialog)
        return "chooser=none\n";
    std::string state = "chooser=shown\n";
    void* focus = t.focus(dialog);
    void* list = t.FileList(dialog);
    if (!focus)
        state += "focus=none\n";
    else if (t.Is(focus, t.entryType))
        state += "focus=entry\ntext=" + std::string(t.entryText(focus)) + "\n";
    else if (focus == list)
        state += "focus=list\n";
    else
        state += std::string("focus=other ") + (t.typeName ? t.typeName(focus) : "") + "\n";
    // gtk_file_chooser_get_current_folder returns a string the caller must free, or null when
    // there is no folder to name; the line is then left out.
    if (char* f = t.folder(dialog)) {
        state += "folder=" + std::string(f) + "\n";
        t.freeMem(f);
    }
    if (list) {
        void* model = t.model(list);
        // The null parent asks for the number of top-level rows; a list that has no model counts
        // as 0 rows.
        state += "rows=" + std::to_string(model ? t.rows(model, nullptr) : 0) + "\n";
        state += "selected=" + std::to_string(t.selected(t.selection(list))) + "\n";
    }
    // The chooser's own message over it (a typed path it could not read): it takes the keys
    // until it is answered.
    if (ShownToolkitWindowWhere([&](void* window) { return t.Is(window, t.messageType); }))
        state += "message=shown\n";
    return state;
}
}  // namespace

void StartChooserStateReport()
{
    const char* path = std::getenv("ZD_CHOOSER_STATE");
    if (!path || !*path || !g_sPath.empty())
        return;
    // The process id keeps programs started with the same variable from writing over each other's
    // report.
    g_sPath = std::string(path) + "." + std::to_string(getpid());
    auto* timer = new wxTimer;
    timer->Bind(wxEVT_TIMER, [](wxTimerEvent&) {
        const std::string state = ChooserState();
        // An empty text means the toolkit's functions were not found, so no file appears at all;
        // without a chooser the text is "chooser=none" and is written.
        if (state.empty() || state == g_sWritten)
            return;
        g_sWritten = state;
        const std::string part = g_sPath + ".new";
        if (FILE* f = std::fopen(part.c_str(), "w")) {
            std::fputs(state.c_str(), f);
            std::fclose(f);
            std::rename(part.c_str(), g_sPath.c_str());
        }
    });
    timer->Start(50);
}
} // namespace zdgui
