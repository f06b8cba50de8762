/*
 * Gives each panel its handle in Init and finds panels again by asking the notebook for its
 * current pages, so no separate list has to be kept up to date.
 */
#include "corpus/base/tool_ui.h"

#include <wx/notebook.h>

#include <vector>

#include "corpus/base/toolhandles.h"

namespace {
wxNotebook* s_pNotebook = nullptr;
}

CTool::CTool(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL) {}

void CTool::Init()
{
    m_nHandle = zToolHandles().Next();
}

void CToolManager::SetNotebook(wxNotebook* notebook)
{
    s_pNotebook = notebook;
}

CTool* CToolManager::FindToolByHandle(int32_t handle)
{
    if (!s_pNotebook)
        return nullptr;
    std::vector<int32_t> handles;
    std::vector<CTool*> tools;
    for (size_t i = 0; i < s_pNotebook->GetPageCount(); ++i) {
        CTool* tool = dynamic_cast<CTool*>(s_pNotebook->GetPage(i));
        tools.push_back(tool);
        // A page that is no CTool is entered as 0, which zFindToolIndex never matches, and both
        // lists stay in step.
        handles.push_back(tool ? tool->GetToolHandle() : 0);
    }
    const int index = zFindToolIndex(handles, handle);
    return index < 0 ? nullptr : tools[size_t(index)];
}
