#pragma once
// What a shell driver answering the desktop's file chooser cannot see from outside: which field
// has the keys, what the location field holds, the folder shown and whether its list has loaded.

namespace zdgui
{
/// When the environment names a file in ZD_CHOOSER_STATE, keeps "<that file>.<process id>"
/// describing the shown file chooser, looked at every 50 ms while the event loop (or a dialog's
/// modal loop) runs. Lines of "key=value": `chooser` (shown or none; the file is there from the
/// first look on, so a reader knows the program keeps it), `focus` (entry, list, none, or other
/// and the widget's type), `text` (the location or name field, when it has the focus), `folder`
/// (the folder shown), `rows` and `selected` (the file list's rows and how many are selected).
/// Written whole (a rename), so a reader never sees half of it. Nothing without the variable.
/// Called once at start-up by the scenario programs' applications.
void StartChooserStateReport();
} // namespace zdgui
