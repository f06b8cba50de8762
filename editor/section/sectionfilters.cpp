#include "editor/section/sectionfilters.h"

#include <algorithm>

#include "editor/section/sectionentries.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/model/filter.h"
#include "quendle/model/node.h"

zcSectionFilters::zcSectionFilters(zcDocument* doc, zcNode* section, zcSectionEntries* entries)
    : m_pDoc(doc), m_pSection(section), m_pEntries(entries)
{
}

zcSectionFilters::~zcSectionFilters()
{
    // The document must not keep a filter this window owns.
    if (m_pDoc && m_pSection && m_pSection->IsClass(NODE_SECTION)) {
        const unsigned index = static_cast<unsigned>(std::max(m_pSection->FindOurIndex(), 0));
        for (const auto& filter : m_apTemporary)
            if (m_pDoc->GetCurrentFilter(index) == filter.get())
                m_pDoc->SetFilter(index, nullptr);
    }
}

void zcSectionFilters::ApplySpecialFilter(zcFilter* filter)
{
    moLog("CSection::ApplySpecialFilter");
    if (m_pDoc && m_pSection && m_pSection->IsClass(NODE_SECTION))
        m_pDoc->SetFilter(static_cast<unsigned>(std::max(m_pSection->FindOurIndex(), 0)), filter);
    m_pEntries->SetFilter(filter);
    m_pEntries->RebuildLemmaList();
}

zcFilter* zcSectionFilters::KeepTemporaryFilter(std::unique_ptr<zcFilter> filter)
{
    zcFilter* raw = filter.get();
    if (filter)
        m_apTemporary.push_back(std::move(filter));
    return raw;
}

zcFilter* zcSectionFilters::GetCurrentFilter() const
{
    return m_pEntries->GetFilter();
}
