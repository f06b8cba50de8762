#pragma once
// What the statistics benchmarks share: the fixture's size from the environment, wall times, the
// element types a real structure holds beside those its entries use, and the rulers' block.
#include <chrono>
#include <cstdlib>
#include <string>

#include "editor/statistics/rulers.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"

namespace zdbench {

/// The number of entries in the environment variable; 1,000,000 when unset or not above 0.
inline int EntriesFrom(const char* variable)
{
    const char* v = std::getenv(variable);
    return v && std::atoi(v) > 0 ? std::atoi(v) : 1000000;
}

/// Wall seconds of running f.
template <class F>
double Seconds(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

/// Adds 200 element types no entry uses ("Unused0" to "Unused199") to the document's structure.
inline void AddUnusedElementTypes(zcDocument& doc)
{
    zcDTD* dtd = doc.GetDTD();
    for (int i = 0; i < 200; ++i) {
        auto* e = new zcElement(dtd);
        e->SetID(dtd->AssignTypeID());
        e->SetName((L"Unused" + std::to_wstring(i)).c_str());
        dtd->AddElementLoad(e);
    }
}

/// Stores the rulers' block in the document, as the ruler tool's first opening leaves it.
inline void StoreRulerBlock(zcDocument& doc)
{
    zcRulers stored;
    stored.SetDocument(&doc);
    stored.LoadFromDocument();
    stored.StoreInDocument();
}

}  // namespace zdbench
