/*
 * Finds entries in one section that correspond to a selected entry in the other, and writes them
 * as an HTML page. There are two searches: one takes texts out of the selected entry and looks
 * them up in the other section, the other goes through the other section's entries and compares
 * their TEs with the selected lemma sign. The page builder does no searching; it prints the
 * results it is given, under flags that say which parts to show.
 */
#include "editor/section/linkedview.h"

#include <algorithm>

#include "Shared/editing/entryanalysis.h"
#include "Shared/editing/stylelookup.h"
#include "Shared/htmlview/entryhtml.h"
#include "Shared/htmlview/pagehead.h"
#include "quendle/base/debug.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"

namespace
{
bool Has(const std::vector<zcEntry*>& list, const zcEntry* entry)
{
    return std::find(list.begin(), list.end(), entry) != list.end();
}

void AppendEntry(std::string& page, zcEntry* entry, const zsFormatSettings& settings)
{
    Entry2HTML(page, entry, settings, nullptr, false, false, true, nullptr);
    page += "<br>";
}
} // namespace

zcLanguage* zGetLinkedViewOtherSection(zcDocument* doc, zcLanguage* own)
{
    if (!doc || !own || doc->GetNumSections() != 2)
        return nullptr;
    // Sections are compared by pointer, so a section that belongs to another document gives null.
    if (doc->GetSection(0) == own)
        return doc->GetSection(1);
    if (doc->GetSection(1) == own)
        return doc->GetSection(0);
    return nullptr;
}

zsLinkedViewMatches zFindLinkedViewMatches(zcDocument* doc, zcLanguage* own, zcLanguage* other, zcEntry* selected)
{
    zcDebugInfo scope("bRefs");
    zsLinkedViewMatches out;
    if (!doc || !own || !other || !selected || !doc->GetDTD())
        return out;
    std::vector<zcEntry*> all;  // every entry seen, exact or not
    // Each description names an element and perhaps an attribute of it, and together they say
    // where the search texts are found.
    for (const zcAttributeDesc& d : own->m_aTEDesc) {
        zcElement* elem = doc->GetDTD()->GetElementByID(d.elemID);
        if (!elem)
            continue;
        // An attribute ID of 0 means the element's own content is the text. An ID that the element
        // does not know is treated the same way, provided the element allows character data.
        zcAttribute* attr = d.attrID ? elem->FindAttributeByID(d.attrID) : nullptr;
        if (!attr && !elem->AllowsPCDATA())
            continue;
        std::vector<zcNode*> nodes;
        selected->FindDescendantsOfElementType(d.elemID, nodes);
        for (zcNode* node : nodes) {
            const std::wstring text = attr ? std::wstring(node->GetAttributeS(attr)) : node->GenerateXMLChildren(false, false);
            // An entry goes into one list only, that of its first find. Exact lookup runs first
            // for each text, so an entry that both lookups return for the same text counts as
            // exact.
            for (zcEntry* e : other->FindEntries(text.c_str()))
                if (!Has(all, e)) {
                    out.apExact.push_back(e);
                    all.push_back(e);
                }
            std::vector<zcEntry*> inexact;
            other->FindEntriesInexact(text.c_str(), inexact);
            for (zcEntry* e : inexact)
                if (!Has(all, e)) {
                    out.apInexact.push_back(e);
                    all.push_back(e);
                }
        }
    }
    return out;
}

std::vector<zcEntry*> zFindTELinkedMatches(zcDocument* doc, zcLanguage* own, zcLanguage* other, zcEntry* selected)
{
    std::vector<zcEntry*> out;
    if (!doc || !own || !other || !selected)
        return out;
    // The comparison uses the selected entry's own section, since the TEs are matched against a
    // lemma sign of that section.
    const std::wstring lemma = selected->GetLemmaSignL();
    // This reads the TEs of each entry in the other section, so the time grows with the section's
    // size.
    for (int i = 0; i < other->GetNumEntries(); ++i) {
        zcEntry* entry = other->GetEntry(i);
        std::vector<std::wstring> tes;
        FindAllTEs(doc, other, entry, tes);
        for (const std::wstring& te : tes)
            if (own->CmpLemmaSignsSS(te.c_str(), lemma.c_str()) == 0) {
                out.push_back(entry);
                // One matching TE is enough; leaving the loop keeps an entry with several matching
                // TEs from being listed twice.
                break;
            }
    }
    return out;
}

std::string zBuildLinkedViewPage(zcDocument* doc, zcEntry* selected, const zsLinkedViewMatches& matches,
                                 const zsLinkedViewPage& parts, const zsFormatSettings& settings)
{
    zcDebugContext context(L"bRefs2");
    std::string page;
    zGenerateHTMLHeader(page, "-", false, nullptr, nullptr, nullptr, nullptr, nullptr);
    const std::string face = GetStyleFont(doc ? doc->GetCurrentStyles() : nullptr, ELEMID_ENTRY, ATTRID_ENTRY_LEMMASIGN);
    // The lemma sign is escaped before it becomes UTF-8, so characters special to HTML show as
    // text. With no selected entry the heading is an empty pair of brackets.
    page += "<b><font face=\"" + zEscapeHTMLChars8(face) + "\" size=\"+2\">[" +
            zToUTF8(zEscapeHTMLChars(selected ? selected->GetLemmaSignL() : std::wstring())) + "]</font></b><p>";
    if (parts.bLinkedView) {
        zcDebugContext linked(L"bRefs2a");
        for (zcEntry* e : matches.apExact)
            AppendEntry(page, e, settings);
        // The heading appears only with inexact matches to follow, unlike the TE heading below,
        // which is printed even for an empty result.
        if (!matches.apInexact.empty()) {
            page += "<br><b>Inexact matches:</b><br>";
            for (zcEntry* e : matches.apInexact)
                AppendEntry(page, e, settings);
        }
    }
    if (parts.bTEView) {
        zcDebugContext te(L"bRefs2b");
        // After a cancelled search the notice replaces the list, and matches already in
        // apTEMatches are not shown.
        if (parts.bTECancelled) {
            page += "<br><b>TE-Linked-View: Cancelled</b><br>";
        } else {
            page += "<br><b>TE-Linked-View matches:</b><br>";
            for (zcEntry* e : parts.apTEMatches)
                AppendEntry(page, e, settings);
        }
    }
    page += "</body></html>";
    return page;
}
