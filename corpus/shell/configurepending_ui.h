#pragma once
// The first tab while the corpus configuration panel is not part of the program: a panel of
// that type name that says so.
#include "corpus/base/tool_ui.h"

class CCorpusConfigurePending : public CCorpusPanel
{
public:
    explicit CCorpusConfigurePending(wxWindow* parent);
    std::wstring GetTypeName() const override { return L"CCorpusConfigure"; }
    void Init() override;
};
