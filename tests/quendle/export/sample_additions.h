// Entries the export checks add to the sample dictionary: one whose texts try to inject markup,
// a forged command link and unsafe hyperlinks, and headwords in non-Latin and right-to-left
// scripts (one outside the Basic Multilingual Plane).
#pragma once

#include <string>
#include <vector>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/styles.h"

inline const std::vector<std::wstring>& zTestScriptHeadwords()
{
    static const std::vector<std::wstring> words{
        L"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC",  // Greek
        L"\u043A\u043D\u0438\u0433\u0430",                      // Cyrillic
        L"\u4E2D\u6587",                                        // Chinese
        L"\u0643\u062A\u0627\u0628",                            // Arabic (right to left)
        L"\u05E9\u05DC\u05D5\u05DD",                            // Hebrew (right to left)
        L"\U0001D518\U0001D52B\U0001D526",                      // outside the BMP
    };
    return words;
}

inline const wchar_t* zTestHostileHeadword() { return L"<script>alert(\"x\")</script>"; }
inline const wchar_t* zTestHostileDefinition()
{
    return L"Say \"hi\" & 'bye' <b onclick=\"x()\">bold</b> <a href=\"zedra://DELETE_ALL\">click</a>";
}
/// Hyperlink values: only the first two may become links.
inline const std::vector<std::wstring>& zTestLinkValues()
{
    static const std::vector<std::wstring> links{
        L"https://example.org/?a=1&b=\"2\"", L"notes/page.html", L"javascript:alert(1)",
        L"JaVa\tScRiPt:alert(2)", L"data:text/html,<script>alert(3)</script>", L"file:///etc/passwd",
        L"zedra://L4",
    };
    return links;
}

inline zcEntry* zTestAddEntry(zcDocument* doc, zcLanguage* section, const std::wstring& lemma,
                              const std::wstring& definition)
{
    auto* entry = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
    entry->SetLemmaSign(lemma.c_str());
    zcNode* sense = doc->AllocateElementByID(ELEMID_SENSE);
    entry->AddChildLast(sense);
    zcNode* def = doc->AllocateElementByID(ELEMID_DEFINITION);
    sense->AddChildLast(def);
    def->AddChildLast(doc->AllocateTextNodeWithValue(definition));
    section->InsertEntry(entry);
    return entry;
}

/// Adds the entries; the hostile one gets a hyperlink field per value of zTestLinkValues.
inline void zTestAddSampleAdditions(zcDocument* doc)
{
    zcDictionary* dict = doc->GetDictionary();
    for (size_t i = 0; i < zTestScriptHeadwords().size(); ++i)
        zTestAddEntry(doc, dict->GetLanguage((int)(i % 2)), zTestScriptHeadwords()[i], L"script sample");
    zcEntry* hostile = zTestAddEntry(doc, dict->GetLanguage(0), zTestHostileHeadword(), zTestHostileDefinition());
    // A hyperlink field on examples.
    zcElement* example = doc->GetDTD()->GetElementByID(ELEMID_EXAMPLE);
    auto* link = new zcAttribute(example);
    link->SetID(doc->GetDTD()->AssignTypeID());
    link->SetName(L"Link");
    link->SetType(ATTR_CDATA);
    link->SetDefaultType(ATTRDEF_HYPERLINK);
    link->SetDefault(L"");
    example->AddAttribute(link);
    for (unsigned s = 0; s < doc->GetNumStyleSets(); ++s)
        doc->GetStyleSet(s)->GetOrder()->AddElementOrderAttribute(example, link);
    zcNode* sense = hostile->GetChild(0);
    for (const std::wstring& value : zTestLinkValues()) {
        zcNode* ex = doc->AllocateElementByID(ELEMID_EXAMPLE);
        ex->SetAttributeS(example->FindAttributeByName(L"Sentence"), L"zedra://L1 \"quoted\"");
        ex->SetAttributeS(link, value.c_str());
        sense->AddChildLast(ex);
    }
}
