// A small dictionary for the CSV import tests: the default structure plus a part-of-speech list
// attribute and a notes field on the entry, one section "English", and a compact text form of
// the section to compare against.
#pragma once

#include <string>
#include <vector>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"

struct CSVTestDoc
{
    CSVTestDoc();
    ~CSVTestDoc();
    zcEntry* Add(const std::wstring& lemma);
    /// Every entry in section order: "lemma#hom{attr=value,...}[children]" with empty, zero
    /// and identifier values left out; entries separated by " | ".
    std::wstring Dump() const;
    static std::wstring DumpNode(zcNode* node);

    zcDocument doc;
    zcLanguage* section = nullptr;
    zcAttribute* pos = nullptr;    ///< list attribute "PoS" (noun, verb) of the entry element
    zcAttribute* notes = nullptr;  ///< "Notes" of the entry element, the section's notes field
};
