#pragma once
// The two formatted export engines for termbases, beside the default walk (zcExportFormatted):
// - zcTermExport writes each section as a table: one column per term language (in the order
//   the languages first occur in the section), one row per entry with that entry's terms;
// - zcTermbaseExport writes entries as the default walk does and, with synonyms as
//   cross-references, adds after each entry one line per further term of a language:
//   "<synonym><arrow><first term>", the first term linked to the entry.
// Terms and their languages are the document's term special types (term, term language);
// without them both engines write what the default walk writes.
#include <string>
#include <vector>

#include "quendle/export/exportformatted.h"

/// The terms of an entry by language, in order of occurrence.
struct zsTermGroup
{
    std::wstring sLanguage;
    std::vector<std::wstring> asTerms;
};
std::vector<zsTermGroup> zGetEntryTerms(zcEntry* entry);

class zcTermExport : public zcExportFormatted
{
public:
    void WriteEntriesPre(zcLanguage* section) override;
    void WriteEntriesPost(zcLanguage* section) override;
    void WriteArticle(zcEntry* entry) override;

private:
    std::vector<std::wstring> m_asColumns;
};

class zcTermbaseExport : public zcExportFormatted
{
public:
    void SetSynonymsAsXRefs(bool on) { m_bSynonymsAsXRefs = on; }
    bool GetSynonymsAsXRefs() const { return m_bSynonymsAsXRefs; }
    void SetReferenceArrowString(const std::wstring& arrow) { m_sArrow = arrow; }
    const std::wstring& GetReferenceArrowString() const { return m_sArrow; }
    void WriteArticle(zcEntry* entry) override;

private:
    bool m_bSynonymsAsXRefs = false;
    std::wstring m_sArrow = L" \u2192 ";
};
