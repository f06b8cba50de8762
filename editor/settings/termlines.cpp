/*
 * Resolves the language of a term line to an element type of the termbase's structure and writes
 * the matched lines into an entry. The document's list of term types, pairs of element and
 * attribute IDs, ties it together: lookup searches it, creation extends it, and the adding loop
 * reads from it which attribute holds the term. Adding lines can therefore change the structure as
 * well as the entry.
 */
#include "editor/settings/termlines.h"

#include "Shared/editing/structure.h"
#include "quendle/base/log.h"
#include "quendle/filter/multisearch.h"
#include "quendle/intl/languagedb.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/privilege.h"
#include "quendle/model/structurebuild.h"
#include "quendle/text/strings.h"

namespace
{
// Walks the ID pairs and takes the first one that names this type and whose attribute the type
// really has. A null type gives null, so callers can pass on a failed lookup unchecked.
zcAttribute* TermAttribute(zcDocument* doc, zcElement* type)
{
    zcSpecialType* terms = doc->FindSpecial(SPECIAL_TERM_TERM, false);
    if (!terms || !type)
        return nullptr;
    for (const zcAttributeDesc& d : terms->aDesc)
        if (d.elemID == type->GetID())
            if (zcAttribute* a = type->FindAttributeByID(d.attrID))
                return a;
    return nullptr;
}

std::wstring FixedLanguage(zcElement* type)
{
    zcAttribute* lang = type->FindAttributeByName(L"xml:lang");
    return lang && lang->GetDefault() ? std::wstring(lang->GetDefault()) : std::wstring();
}

// Requires a letter or underscore first, then letters, digits, "-", "_" or ".": "pt-BR" passes,
// "1a" and "" do not.
bool IsName(const std::wstring& code)
{
    if (code.empty() || !(iswalpha(code[0]) || code[0] == L'_'))
        return false;
    for (wchar_t c : code)
        if (!(iswalnum(c) || c == L'-' || c == L'_' || c == L'.'))
            return false;
    return true;
}
} // namespace

zcElement* zFindTermLanguage(zcDocument* doc, const std::wstring& code)
{
    zcSpecialType* terms = doc && doc->GetDTD() ? doc->FindSpecial(SPECIAL_TERM_TERM, false) : nullptr;
    if (!terms)
        return nullptr;
    const std::wstring wanted = zStrToLower(code);
    for (const zcAttributeDesc& d : terms->aDesc) {
        zcElement* type = doc->GetDTD()->GetElementByID(d.elemID);
        if (!type || !type->GetName())
            continue;
        if (zStrToLower(type->GetName()) == wanted || zStrToLower(FixedLanguage(type)) == wanted)
            return type;
    }
    return nullptr;
}

zcElement* zEnsureTermLanguage(zcDocument* doc, const std::wstring& code)
{
    if (zcElement* found = zFindTermLanguage(doc, code))
        return found;
    // The lookup also returns null for a missing document or DTD, so both are tested before they
    // are used below.
    if (!doc || !doc->GetDTD() || !IsName(code))
        return nullptr;
    // Asked only after the lookup failed, so a user without the privilege can still add lines in
    // languages the termbase already has.
    if (!zCheckPrivilege(doc, 100)) {
        moLog(L"Term lines: the termbase has no language '%ls' and the user may not add it", code.c_str());
        return nullptr;
    }
    zcDTD* dtd = doc->GetDTD();
    if (dtd->FindElementByName(code.c_str()))
        return nullptr;  // the name is taken by another kind of element
    zcElement* type = AddElement(doc, code.c_str(), NODE_NODE, static_cast<int>(dtd->AssignTypeID()),
                                 ELEMENTFLAG_PCDATA, true);
    if (!type)
        return nullptr;
    zcAttribute* term = AddElementAttribute(doc, type, L"Term", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr,
                                            static_cast<int>(dtd->AssignTypeID()),
                                            zIsRightToLeftLanguage(code) ? int(ATTRFLAG_RTL) : 0, true, true);
    AddElementAttribute(doc, type, L"xml:lang", ATTR_CDATA, ATTRDEF_FIXED, code.c_str(),
                        static_cast<int>(dtd->AssignTypeID()), 0, true, false);
    if (!term)
        return nullptr;
    // Without this pair neither zFindTermLanguage nor TermAttribute would recognise the new type.
    if (zcSpecialType* terms = doc->FindSpecial(SPECIAL_TERM_TERM, true))
        terms->aDesc.emplace_back(type->GetID(), term->GetID());
    // Zero or more, so entries that have no line in the new language still fit the structure.
    if (zcElement* entry = dtd->GetElementByID(ELEMID_ENTRY))
        entry->AddChildElement(type, CHILD_ZEROORMORE, 0);
    moLog(L"Term lines: added the language '%ls' to the termbase", code.c_str());
    return type;
}

int zAddAllLines_zdTerm(zcDocument* doc, zcNode* entry, const zsMatchInfo& match)
{
    if (!doc || !entry)
        return 0;
    int added = 0;
    for (const zsLineInfo& line : match.aLines) {
        zcElement* type = nullptr;
        if (line.sLanguage.empty()) {
            zcSpecialType* terms = doc->FindSpecial(SPECIAL_TERM_TERM, false);
            if (terms && !terms->aDesc.empty())
                type = doc->GetDTD()->GetElementByID(terms->aDesc.front().elemID);
        } else {
            // The first line in a new language may create its type; later lines with the same code
            // then find it.
            type = zEnsureTermLanguage(doc, line.sLanguage);
        }
        // Covers both a language without a type and a type without a term attribute; the line is
        // skipped and not counted.
        zcAttribute* term = TermAttribute(doc, type);
        if (!term)
            continue;
        zcNode* node = AllocateElementHelper(type, doc);
        if (!node)
            continue;
        node->SetAttributeDeprecatedByString(term, line.sText.c_str(), true, L",");
        entry->AddChildOrdered(node);
        ++added;
    }
    return added;
}
