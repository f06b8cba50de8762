/*
 * Builds small documents in memory, so that the compare tests need no files. Each fixture makes a
 * document, gives it a structure and a dictionary, and keeps a pointer to the first section, into
 * which its Add method puts entries. A test fills two fixtures and then moves the document of one
 * into the engine. The raw pointers of that fixture still point into the same document afterwards,
 * but only for as long as the engine keeps it.
 */
#pragma once
// Small dictionaries and termbases made in the test, for the compare engine.
#include <memory>
#include <string>
#include <vector>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/structurebuild.h"

namespace comparetest {

/// A bilingual dictionary; entries go into the first section with one sense and one translation.
struct zsDict
{
    std::unique_ptr<zcDocument> doc{new zcDocument};
    zcLanguage* section = nullptr;

    zsDict()
    {
        doc->CreateDoc(L"Zedra");
        doc->CreateDefaultZedraDTD();
        doc->CreateDefaultEntities();
        doc->SetupDefaultSorting();
        // The structure has to exist by now, since elements are allocated by their ID in it.
        auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
        doc->SetDictionary(dict);
        dict->Create(L"Test", L"English", 0, L"Dutch", 0, L"A test dictionary", L"");
        section = dict->GetLanguage(0);
    }

    // Builds the whole entry before inserting it, because the section places an entry by its
    // headword. Homonym numbers are fixed afterwards: a second "bank" makes the two entries 1 and
    // 2.
    zcEntry* Add(const wchar_t* lemma, const wchar_t* te = L"")
    {
        auto* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
        e->SetLemmaSign(lemma);
        zcNode* sense = doc->AllocateElementByID(ELEMID_SENSE);
        zcNode* teNode = doc->AllocateElementByID(ELEMID_TE);
        teNode->AddChildLast(doc->AllocateTextNodeWithValue(te));
        sense->AddChildLast(teNode);
        e->AddChildLast(sense);
        section->InsertEntry(e);
        std::vector<zcEntry*> changed;
        section->FixHomonymNumbers(e, changed);
        return e;
    }

    /// The date-changed attribute of entries (added when the structure lacks one).
    zcAttribute* ChangedAttribute()
    {
        // Searches by default type and not by name, so a second call finds the attribute that the
        // first one added. The attribute belongs to this document; the other document needs its
        // own.
        zcElement* entry = doc->GetDTD()->GetElementByID(ELEMID_ENTRY);
        for (unsigned i = 0; i < entry->GetNumAttributes(); ++i)
            if (entry->GetAttribute(i)->GetDefaultType() == ATTRDEF_DATECHANGED)
                return entry->GetAttribute(i);
        return AddElementAttribute(doc.get(), entry, L"Changed", ATTR_CDATA, ATTRDEF_DATECHANGED, nullptr,
                                   static_cast<int>(doc->GetDTD()->GetNextTypeID()), 0);
    }
};

/// A termbase: an entry holds a Term node whose "Text" and "Variant" are its term fields.
struct zsTermbase
{
    std::unique_ptr<zcDocument> doc{new zcDocument};
    zcLanguage* section = nullptr;
    zcElement* term = nullptr;
    zcAttribute* text = nullptr;
    zcAttribute* variant = nullptr;

    zsTermbase()
    {
        doc->CreateDoc(L"Terminology");
        doc->CreateEmptyTermDTD();
        zcDTD* dtd = doc->GetDTD();
        term = dtd->FindElementByName(L"Term");
        // Each attribute is added in its own statement, so the type ID for "Variant" is asked for
        // after "Text" has been added.
        text = AddElementAttribute(doc.get(), term, L"Text", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr,
                                   static_cast<int>(dtd->GetNextTypeID()), 0);
        variant = AddElementAttribute(doc.get(), term, L"Variant", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr,
                                      static_cast<int>(dtd->GetNextTypeID()), 0);
        auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
        doc->SetDictionary(dict);
        dict->CreateMonolingual(L"Terms", L"English", 0, L"", L"");
        section = dict->GetLanguage(0);
        // Marks both attributes as term fields. Their order here is the order in which the tests
        // expect the terms, as in "tree ; bush".
        doc->FindSpecial(SPECIAL_TERM_TERM, true)->aDesc = {zcAttributeDesc(term->GetID(), text->GetID()),
                                                             zcAttributeDesc(term->GetID(), variant->GetID())};
    }

    /// An entry with one Term node (none when `termText` is null).
    zcEntry* Add(const wchar_t* lemma, const wchar_t* termText, const wchar_t* variantText = L"")
    {
        auto* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
        e->SetLemmaSign(lemma);
        // A null term leaves out the whole Term node, and variantText is then ignored. An empty
        // variant still gives a node with both attributes set.
        if (termText) {
            zcNode* n = doc->AllocateElement(term);
            n->SetAttributeS(text, termText);
            n->SetAttributeS(variant, variantText);
            e->AddChildLast(n);
        }
        section->InsertEntry(e);
        return e;
    }
};

} // namespace comparetest
