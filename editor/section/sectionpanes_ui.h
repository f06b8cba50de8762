#pragma once
// The panes a section window hosts, by the names their owners give them. The entry list, the
// entry tree and the F1 to F4 panels are filled by their own work; until then each
// is an empty pane. The F5 filter panel is the filtering area's (editor/filtering); the F6 corpus
// panel the corpus engine's (Shared/corpus). The quick-search box and the F7 XML
// editor are the shared text field and XML edit control.
// GUI thread only.
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

// F1 and F2: the attribute panel and the list panel of the selected node.
#include "editor/entry/attributepanel_ui.h"
#include "editor/entry/listpanel_ui.h"
#include "Shared/controls/textctrl_ui.h"
#include "editor/section/entrylist_ui.h"
// F3 and F4: the section search and the section's display settings.
#include "editor/section/formatpanel_ui.h"
#include "editor/section/searchpanel_ui.h"
// F5: the section's filters.
#include "editor/filtering/filterpanel_ui.h"
// F6: the section's corpus search.
#include "Shared/corpus/searchpanel_ui.h"

class CSection;
class wxStaticText;

/// A pane of a subsystem that is not built yet: it shows "<what>: not available yet".
class CUnavailablePane : public wxPanel
{
public:
    CUnavailablePane(wxWindow* parent, const wxString& what);
};

