#pragma once
// Spell checking of the preview: every word of an entry's text nodes, CDATA nodes and text
// attributes is given to the checker of the language in force there, and each word the checker
// does not accept becomes a highlight with a dark-red dotted underline.
//
// Which checker: the section's language code (its "xml:lang"), replaced below any element that
// carries its own "xml:lang" (a code without checker leaves that subtree unchecked). In a document
// with two sections, the section's translation-equivalent fields hold words of the other
// language: they are checked with the other section's checker, and left unchecked when it has
// none. A document that names no such fields still has its translation-equivalent elements
// (element class TE): their text counts as the other language's in the same way. Not checked: list and other non-text attributes, and attributes whose default type is a
// number, file, user, date or hyperlink (outside examples); in examples the attributes 2 and 3
// (translation and source) unless they are translation-equivalent fields.
#include <map>
#include <string>
#include <vector>

#include "quendle/model/filter.h"
#include "quendle/text/wordparser.h"

class zcAttribute;
class zcCheckerManager;
class zcDocument;
class zcNode;
class zcSpellchecker;
struct zsHighlight;

/// The misspelling highlight of a word: (node, attribute or null for the node's text, start,
/// length), a bottom border 2 wide, dotted, "900000".
zsHighlight zMakeMisspellingHighlight(zcNode* node, zcAttribute* attr, int start, int length);

/// The filter that checks one node tree; made for one run.
class zcSpellcheck : public zcFilter
{
public:
    explicit zcSpellcheck(zcCheckerManager& manager);
    const zGUID& GetGUID() const override;
    bool Pass(zcNode* node, std::vector<zsHighlight>* highlights = nullptr) override;
    std::wstring GetFilterString() override { return L"Spelling"; }

    void PushLanguage(const std::wstring& code, zcSpellchecker* checker);
    void PopLanguage();
    /// Text of (element ID, attribute ID; 0 the element's text) is checked with `checker`
    /// (null: not checked) whatever the language stack says.
    void MapField(unsigned elementID, unsigned attributeID, zcSpellchecker* checker);
    /// In a two-section document: the other section's checker (null: none), used for the text of
    /// translation-equivalent elements that MapField does not name.
    void SetOtherLanguage(zcSpellchecker* checker);
    size_t GetStackDepth() const { return m_aCheckers.size(); }

private:
    zcSpellchecker* Top() const { return m_aCheckers.empty() ? nullptr : m_aCheckers.back(); }
    bool FindField(unsigned elementID, unsigned attributeID, zcSpellchecker*& checker) const;
    void CheckText(zcNode* node, zcAttribute* attr, const std::wstring& text, zcSpellchecker* checker,
                   std::vector<zsHighlight>* highlights);

    zcCheckerManager& m_Manager;
    std::vector<std::wstring> m_asCodes;
    std::vector<zcSpellchecker*> m_aCheckers;
    std::map<std::pair<unsigned, unsigned>, zcSpellchecker*> m_mapFields;
    bool m_bOtherLanguage = false;
    zcSpellchecker* m_pOtherChecker = nullptr;
};

/// The word parser that asks a checker about each word and appends a misspelling highlight for
/// every word it refuses.
class zcSpellcheckWordParser : public zcWordParser
{
public:
    zcSpellcheckWordParser(zcNode* node, zcAttribute* attr, std::vector<zsHighlight>* highlights,
                           zcSpellchecker* checker);
    void GotWord(const std::wstring& word, size_t start, size_t length) override;

private:
    zcNode* m_pNode;
    zcAttribute* m_pAttr;
    std::vector<zsHighlight>* m_pHighlights;
    zcSpellchecker* m_pChecker;
};

/// Appends the misspelling highlights of `node` (an entry about to be written) to `highlights`.
/// `language` is the window's section when its language-section flag is on, else null. Nothing
/// when the node is null or the manager has no loaded checker.
void AddHighlights_Spellcheck(zcDocument* doc, zcNode* language, zcNode* node, std::vector<zsHighlight>& highlights,
                              zcCheckerManager& manager);

/// The "xml:lang" value of an element node; empty when it has none.
std::wstring zGetXMLLang(const zcNode* node);
