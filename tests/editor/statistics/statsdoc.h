/*
 * Sets up a complete document in the constructor and then lets a test grow its tree node by node.
 * The helpers append at the end, so the order of calls is the order of siblings. They return raw
 * pointers that the struct never frees itself; it owns only the document.
 */
#pragma once
// Small dictionaries built in the tests: the default structure, one or two sections, and helpers
// that add entries, senses, texts and references.
#include <memory>
#include <string>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/references.h"

namespace statstest {

struct zsSmallDoc
{
    std::unique_ptr<zcDocument> doc = std::make_unique<zcDocument>();
    zcDictionary* dict = nullptr;
    zcDTD* dtd = nullptr;

    // Exactly 2 gives a second section, English; any other number gives a monolingual dictionary
    // with one.
    explicit zsSmallDoc(int sections)
    {
        doc->CreateDoc(L"Zedra");
        doc->CreateDefaultZedraDTD();
        doc->CreatePOSAndLabelLists();
        doc->CreateDefaultRefLabels();
        dtd = doc->GetDTD();
        dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
        doc->SetDictionary(dict);
        if (sections == 2)
            dict->Create(L"Test", L"Lorvan", 0, L"English", 0, L"", L"");
        else
            dict->CreateMonolingual(L"Test", L"Lorvan", 0, L"", L"");
    }
    zcNode* Section(int i) const { return dict->GetSection(i); }
    zcElement* Elem(moID id) const { return dtd->GetElementByID(id); }
    // The element ID must exist in the structure, because the lookup result is used without a
    // check.
    zcAttribute* Attr(moID elem, const wchar_t* name) const { return Elem(elem)->FindAttributeByName(name); }

    // Sections are numbered from 0 here.
    zcEntry* Entry(int section, const wchar_t* headword)
    {
        auto* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
        e->SetLemmaSign(headword);
        Section(section)->AddChildLast(e);
        return e;
    }
    zcNode* Child(zcNode* parent, moID elem)
    {
        zcNode* n = doc->AllocateElementByID(elem);
        parent->AddChildLast(n);
        return n;
    }
    // Returns the new element, not the text node inside it, so further children can be added to
    // it.
    zcNode* TextChild(zcNode* parent, moID elem, const std::wstring& text)
    {
        zcNode* n = Child(parent, elem);
        n->AddChildLast(doc->AllocateTextNodeWithValue(text));
        return n;
    }
    zcReferences* Refs(zcNode* parent) { return static_cast<zcReferences*>(Child(parent, ELEMID_REFERENCES)); }
    moID RefType(const wchar_t* name) const { return dtd->GetCrossRefTypeByName(name)->GetID(); }
};

}  // namespace statstest
