#pragma once
// A document's current style set, put back when the keeper goes out of scope (the compare
// writes the same entries with each style set in turn).
#include "quendle/model/document.h"

class zcStyleSetKeeper
{
public:
    explicit zcStyleSetKeeper(zcDocument* doc) : m_pDoc(doc), m_nIndex(doc ? doc->GetCurrentStyleSet() : 0) {}
    ~zcStyleSetKeeper()
    {
        if (m_pDoc)
            m_pDoc->SetCurrentStyleSet(m_nIndex);
    }
    zcStyleSetKeeper(const zcStyleSetKeeper&) = delete;
    zcStyleSetKeeper& operator=(const zcStyleSetKeeper&) = delete;

private:
    zcDocument* m_pDoc;
    int m_nIndex;
};
