/*
 * Gathers an entry's terms by language and writes them through the output generator, as table
 * cells or as extra lines linking further terms to the first. zGetEntryTerms supplies the groups
 * to both engines. In the table engine WriteEntriesPre has to run first for a section, because
 * WriteArticle and WriteEntriesPost decide by the columns it collected whether a table is open.
 */
#include "quendle/export/termexport.h"

#include <algorithm>

#include "quendle/export/outputgenerator.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"

namespace {

// Joins only the direct text and CDATA children; text inside nested elements is not gathered.
std::wstring NodeText(zcNode* node)
{
    std::wstring text;
    for (zcNode* child : node->GetChildren())
        if (child->IsKindOfClass(NODE_TEXTNODE) || child->IsKindOfClass(NODE_CDATA))
            text += static_cast<zcText*>(child)->GetText();
    return text;
}

// The value a descriptor names on a node: the attribute's display text, or the node's text
// when the descriptor names the element only.
std::wstring DescValue(zcNode* node, const zcAttributeDesc& desc)
{
    if (!desc.attrID)
        return NodeText(node);
    int index = node->GetAttributeIndexByID(desc.attrID);
    return index < 0 ? std::wstring() : node->GetAttributeDisplayAsStringByIndex((unsigned)index, L", ");
}

}  // namespace

std::vector<zsTermGroup> zGetEntryTerms(zcEntry* entry)
{
    std::vector<zsTermGroup> groups;
    zcDocument* doc = entry ? zGetNodeDoc(entry) : nullptr;
    zcSpecialType* term = doc ? doc->FindSpecial(SPECIAL_TERM_TERM, false) : nullptr;
    zcSpecialType* lang = doc ? doc->FindSpecial(SPECIAL_TERM_LANGUAGE, false) : nullptr;
    // Without a term type nothing can be recognised. A missing language type is tolerated: all
    // terms then share one group with an empty language.
    if (!term || term->aDesc.empty())
        return groups;
    std::vector<zcNode*> nodes;
    entry->GetAllDescendants(nodes);
    for (zcNode* node : nodes) {
        zcAttributeDesc desc;
        if (!node->GetElement() || !term->FindElement(node->GetElement(), desc))
            continue;
        std::wstring text = DescValue(node, desc);
        if (text.empty())
            continue;
        std::wstring language;
        // Climbs from the term's node up to and including the entry. The nearest non-empty
        // language wins; a matching node with an empty value does not stop the climb.
        if (lang)
            for (zcNode* n = node; n && n != entry->GetParent() && language.empty(); n = n->GetParent()) {
                zcAttributeDesc ld;
                if (n->GetElement() && lang->FindElement(n->GetElement(), ld))
                    language = DescValue(n, ld);
            }
        // New groups go to the end, so en "car", de "Auto", en "automobile" give en {car,
        // automobile}, then de {Auto}.
        auto it = std::find_if(groups.begin(), groups.end(), [&](const zsTermGroup& g) { return g.sLanguage == language; });
        if (it == groups.end())
            it = groups.insert(groups.end(), zsTermGroup{language, {}});
        it->asTerms.push_back(text);
    }
    return groups;
}

void zcTermExport::WriteEntriesPre(zcLanguage* section)
{
    // Drops the previous section's columns, which would otherwise head this table too.
    m_asColumns.clear();
    for (int i = 0; i < section->GetNumEntries(); ++i)
        for (const zsTermGroup& g : zGetEntryTerms(section->GetEntry(i)))
            if (std::find(m_asColumns.begin(), m_asColumns.end(), g.sLanguage) == m_asColumns.end())
                m_asColumns.push_back(g.sLanguage);
    if (m_asColumns.empty())
        return;
    m_pGen->TableB(nullptr);
    m_pGen->TableHeaderRowB();
    for (const std::wstring& column : m_asColumns)
        m_pGen->TableHeading(column);
    m_pGen->TableHeaderRowE();
}

void zcTermExport::WriteEntriesPost(zcLanguage* section)
{
    if (!m_asColumns.empty())
        m_pGen->TableE();
}

void zcTermExport::WriteArticle(zcEntry* entry)
{
    if (m_asColumns.empty()) {
        zcExportFormatted::WriteArticle(entry);
        return;
    }
    std::vector<zsTermGroup> groups = zGetEntryTerms(entry);
    m_pGen->RowB(nullptr);
    for (const std::wstring& column : m_asColumns) {
        // The cell is written even when the entry has no term in this language; skipping it would
        // shift later cells under the wrong heading.
        m_pGen->ColB(nullptr);
        for (const zsTermGroup& g : groups)
            if (g.sLanguage == column)
                for (size_t t = 0; t < g.asTerms.size(); ++t) {
                    if (t)
                        Outs(L"; ");
                    Outs(g.asTerms[t], true);
                }
        m_pGen->ColE();
    }
    m_pGen->RowE();
}

void zcTermbaseExport::WriteArticle(zcEntry* entry)
{
    zcExportFormatted::WriteArticle(entry);
    if (!m_bSynonymsAsXRefs)
        return;
    // Term 0 is the link target, so the inner loop starts at 1: {car, automobile, auto} gives two
    // lines, a single term none.
    for (const zsTermGroup& g : zGetEntryTerms(entry))
        for (size_t t = 1; t < g.asTerms.size(); ++t) {
            m_pGen->ArticleBegin(nullptr);
            Outs(g.asTerms[t], true);
            Outs(m_sArrow);
            m_pGen->BeginHyperlink(entry, true, nullptr);
            Outs(g.asTerms[0], true);
            m_pGen->EndHyperlink();
            m_pGen->ArticleEnd(nullptr);
        }
}
