#pragma once
// The tool panels of the corpus program's notebook: CTool, the common base, and CCorpusPanel,
// the class every corpus panel derives from. The frame constructs a panel on its notebook,
// calls Init, adds the page, listens to sigStatusChanged, calls Activate when the page becomes
// current and Done just before the page is deleted.
#include <wx/panel.h>

#include <cstdint>
#include <string>

#include "quendle/base/signal.h"

class wxNotebook;

/// A tab of the frame's notebook.
class CTool : public wxPanel
{
public:
    explicit CTool(wxWindow* parent);

    /// The class's own name ("CTool", "CCorpusPanel", "CCorpusConfigure", ...): the frame tells
    /// panel kinds apart by it.
    virtual std::wstring GetTypeName() const { return L"CTool"; }
    /// Second-phase set-up; the base takes the next tool handle (a second call takes a new one).
    virtual void Init();
    /// The page is about to be deleted.
    virtual void Done() {}
    /// The page became the notebook's current one.
    virtual void Activate() {}

    const std::wstring& GetToolName() const { return m_sName; }
    void SetToolName(const std::wstring& name) { m_sName = name; }
    /// 0 until Init.
    int32_t GetToolHandle() const { return m_nHandle; }

    /// (panel, status): a panel whose state changes tells its listeners.
    zcSignal<CTool*, int32_t> sigStatusChanged;

private:
    std::wstring m_sName;
    int32_t m_nHandle = 0;
};

/// The base of the corpus panels (configuration, search results, word lists, web crawler).
class CCorpusPanel : public CTool
{
public:
    explicit CCorpusPanel(wxWindow* parent) : CTool(parent) {}
    std::wstring GetTypeName() const override { return L"CCorpusPanel"; }
};

/// Finds live panels of the frame's notebook by handle.
class CToolManager
{
public:
    /// The notebook the panels live in; the frame sets it when built and clears it when it goes.
    static void SetNotebook(wxNotebook* notebook);
    /// The first page with that handle; null for 0, without a notebook, or when no page has it.
    static CTool* FindToolByHandle(int32_t handle);
};
