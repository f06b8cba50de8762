/*
 * Walks a node tree and adds a highlight for each word its checker rejects.
 * AddHighlights_Spellcheck prepares a zcSpellcheck with the section's language and, in a
 * two-language dictionary, the fields that hold the other language. Pass then descends the tree,
 * picks a checker for each text or attribute, and hands the words to zcSpellcheckWordParser, whose
 * GotWord makes the highlights. A checker mapped to a field goes before the language in force, and
 * a null checker means the text is not checked.
 */
#include "editor/preview/spellcheck.h"

#include <cwchar>

#include "Shared/spelling/checkermanager.h"
#include "quendle/model/highlight.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/text/guid.h"
#include "quendle/text/utf.h"

namespace {

/// The example element and its attributes that hold the translation and the source.
constexpr unsigned kExampleElement = 9;
// These two attributes of the example element are skipped in Pass unless a mapping names them.
constexpr unsigned kExampleTranslation = 2;
constexpr unsigned kExampleSource = 3;

// A range test on the enumeration: it relies on the order of the ATTRDEF values, so a value
// inserted between these two is left out as well.
bool IsLeftOutDefaultType(int type)
{
    return type >= ATTRDEF_AUTONUMBER && type <= ATTRDEF_HYPERLINK;
}

}  // namespace

std::wstring zGetXMLLang(const zcNode* node)
{
    if (!node || !node->IsElementNode())
        return {};
    const wchar_t* value = node->GetAttributeSByName(L"xml:lang");
    return value ? std::wstring(value) : std::wstring();
}

// A null attr marks the text of the node itself; otherwise start and length refer to the
// attribute's value.
zsHighlight zMakeMisspellingHighlight(zcNode* node, zcAttribute* attr, int start, int length)
{
    zsHighlight h(node, attr, start, length);
    h.style.BorderB.width = 2;
    h.style.BorderB.style = BORDER_DOTTED;
    h.style.BorderB.colour = L"900000";
    return h;
}

zcSpellcheck::zcSpellcheck(zcCheckerManager& manager) : m_Manager(manager) {}

const zGUID& zcSpellcheck::GetGUID() const
{
    static const zGUID g = zStringToGUID(L"{8C2B5D10-41E7-4F6A-9B3C-2D7E8F901A44}");
    return g;
}

// Codes and checkers are two stacks kept in step; each push needs one PopLanguage, which removes
// the top of both.
void zcSpellcheck::PushLanguage(const std::wstring& code, zcSpellchecker* checker)
{
    m_asCodes.push_back(code);
    m_aCheckers.push_back(checker);
}

void zcSpellcheck::PopLanguage()
{
    if (!m_aCheckers.empty()) {
        m_aCheckers.pop_back();
        m_asCodes.pop_back();
    }
}

// Attribute id 0 stands for the element's own text. A null checker is a valid entry and means that
// the field is not to be checked.
void zcSpellcheck::MapField(unsigned elementID, unsigned attributeID, zcSpellchecker* checker)
{
    m_mapFields[{elementID, attributeID}] = checker;
}

// The flag is kept apart from the pointer so that "another language without a checker" differs
// from "no other language". In the first case translation-equivalent text is left unchecked, not
// checked in the wrong language.
void zcSpellcheck::SetOtherLanguage(zcSpellchecker* checker)
{
    m_bOtherLanguage = true;
    m_pOtherChecker = checker;
}

// The return value tells whether the field is mapped, not whether it has a checker. On a miss the
// caller's checker is left untouched, and Pass relies on that to keep the language's checker as
// its default.
bool zcSpellcheck::FindField(unsigned elementID, unsigned attributeID, zcSpellchecker*& checker) const
{
    auto it = m_mapFields.find({elementID, attributeID});
    if (it == m_mapFields.end())
        return false;
    checker = it->second;
    return true;
}

void zcSpellcheck::CheckText(zcNode* node, zcAttribute* attr, const std::wstring& text, zcSpellchecker* checker,
                             std::vector<zsHighlight>* highlights)
{
    if (!checker || text.empty())
        return;
    // A fresh parser for each text, so a word cannot run on from one node or attribute into the
    // next.
    zcSpellcheckWordParser parser(node, attr, highlights, checker);
    parser.ParseWordsStart();
    parser.ParseWordsNext(text);
    parser.ParseWordsEnd();
}

bool zcSpellcheck::Pass(zcNode* node, std::vector<zsHighlight>* highlights)
{
    if (!node)
        return false;
    if (node->IsKindOfClass(NODE_TEXTNODE) || node->IsKindOfClass(NODE_CDATA)) {
        // The text of a translation-equivalent element belongs to the other language.
        zcSpellchecker* checker = Top();
        // The mapping is looked up under the parent's element type with id 0. Only when there is
        // none does the translation-equivalent rule apply, so a mapped field keeps its own checker
        // even inside such an element.
        const zcNode* parent = node->GetParent();
        if (parent && parent->IsElementNode() && !FindField(parent->GetElementTypeID(), 0, checker) &&
            m_bOtherLanguage && parent->IsKindOfClass(NODE_TE))
            checker = m_pOtherChecker;
        CheckText(node, nullptr, static_cast<zcText*>(node)->GetText(), checker, highlights);
        return false;
    }
    bool pushed = false;
    if (node->IsElementNode()) {
        // The language is pushed before the attributes are read, so an element's xml:lang governs
        // its own attributes as well as its children.
        const std::wstring code = zGetXMLLang(node);
        if (!code.empty()) {
            PushLanguage(code, m_Manager.GetCheckerForCode(code));
            pushed = true;
        }
        const unsigned elementID = node->GetElementTypeID();
        for (unsigned i = 0; i < node->GetNumAttributes(); ++i) {
            zcAttribute* attr = node->GetAttributeDescriptor((int)i);
            if (!attr || std::wcscmp(attr->GetName(), L"xml:lang") == 0)  // a language code, not words
                continue;
            zcSpellchecker* checker = Top();
            // A mapped attribute skips both exclusions below. For an unmapped one, the default
            // type excludes it on elements other than the example element, while on the example
            // element only ids 2 and 3 are excluded.
            if (!FindField(elementID, attr->GetID(), checker)) {
                if (elementID != kExampleElement && IsLeftOutDefaultType(attr->GetDefaultType()))
                    continue;
                if (elementID == kExampleElement &&
                    (attr->GetID() == kExampleTranslation || attr->GetID() == kExampleSource))
                    continue;
            }
            // Reached by mapped attributes too: a mapping to null ends here, and so does any
            // attribute whose type is not ATTR_CDATA.
            if (!checker || attr->GetType() != ATTR_CDATA)
                continue;
            const wchar_t* value = node->GetAttributeSByIndex(i);
            if (value && *value)
                CheckText(node, attr, value, checker, highlights);
        }
    }
    bool any = false;
    for (zcNode* child : node->GetChildren())
        any = Pass(child, highlights) || any;
    if (pushed)
        PopLanguage();
    return any;
}

zcSpellcheckWordParser::zcSpellcheckWordParser(zcNode* node, zcAttribute* attr, std::vector<zsHighlight>* highlights,
                                               zcSpellchecker* checker)
    : m_pNode(node), m_pAttr(attr), m_pHighlights(highlights), m_pChecker(checker)
{
}

void zcSpellcheckWordParser::GotWord(const std::wstring& word, size_t start, size_t length)
{
    if (!m_pChecker)
        return;
    // A result of 0 from DoCheck means misspelt. The word goes to the checker as UTF-8, but the
    // highlight keeps the parser's start and length, which are not byte counts of that copy.
    if (m_pChecker->DoCheck(zToUTF8(word)) == 0 && m_pHighlights)
        m_pHighlights->push_back(
            zMakeMisspellingHighlight(m_pNode, m_pAttr, static_cast<int>(start), static_cast<int>(length)));
}

void AddHighlights_Spellcheck(zcDocument* doc, zcNode* language, zcNode* node, std::vector<zsHighlight>& highlights,
                              zcCheckerManager& manager)
{
    if (!node || manager.GetNumCheckers() == 0)
        return;
    zcSpellcheck filter(manager);
    bool pushed = false;
    if (language) {
        const std::wstring code = zGetXMLLang(language);
        // The section's language is pushed only if it has a checker; pushed remembers this for the
        // matching pop at the end.
        if (zcSpellchecker* checker = code.empty() ? nullptr : manager.GetCheckerForCode(code)) {
            filter.PushLanguage(code, checker);
            pushed = true;
        }
        zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
        zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
        // The class test has to come before the cast to zcLanguage below. With any number of
        // languages but two there is no single other language, so nothing is mapped.
        if (dict && dtd && dict->GetNumLanguages() == 2 && language->IsKindOfClass(NODE_SECTION)) {
            // If language is the first of the two, the second is taken, otherwise the first.
            zcLanguage* other = dict->GetLanguage(0) == language ? dict->GetLanguage(1) : dict->GetLanguage(0);
            const std::wstring otherCode = zGetXMLLang(other);
            zcSpellchecker* otherChecker = otherCode.empty() ? nullptr : manager.GetCheckerForCode(otherCode);
            filter.SetOtherLanguage(otherChecker);
            // Translation-equivalent fields hold the other language's words: its checker, or none.
            for (const zcAttributeDesc& te : static_cast<zcLanguage*>(language)->m_aTEDesc) {
                // Descriptions naming an element or attribute that the DTD does not have are
                // passed over. An entry with element 12 and attribute 0 is stored as {12, 0}, the
                // key Pass uses for text directly inside element 12.
                zcElement* elem = dtd->GetElementByID(te.elemID);
                if (elem && (te.attrID == 0 || elem->FindAttributeByID(te.attrID)))
                    filter.MapField(te.elemID, te.attrID, otherChecker);
            }
        }
    }
    // Results are appended; highlights already in the list stay.
    filter.Pass(node, &highlights);
    if (pushed)
        filter.PopLanguage();
}
