// CImporterCEDICT: the storage driver that reads a Chinese-English dictionary in the CEDICT line
// format ("Traditional Simplified [pin1 yin1] /gloss/gloss/"), into a new bilingual document
// (LoadDictionary: sections "Chinese", xml:lang "zh", and "English", "en") or into the first
// section of the open one (LoadMerge).
//
// Contract: OpenDatasource only remembers the path. The whole file is checked before the first
// entry is added: one that cannot be read or is not UTF-8 text (a NUL byte, invalid UTF-8) is
// refused with a load error and changes nothing. A new document gets the structure and style set
// File > New gives one (the shipped bilingual template, else the default structure). Each entry
// line becomes an entry whose attributes "Traditional", "Simplified" (the entry's lemma sign),
// "PinyinNum" (as written) and "Pinyin" (tone marks) are made on the entry element when missing,
// with their styles; its glosses become translation equivalents in one sense. Entries that share
// a simplified headword are numbered 1..n in file order (after the section's own entries of that
// headword), a headword alone keeps 0. Comment lines ("#") and empty lines are passed over
// silently. A line that does not fit the format (no blank, an empty headword, text after the
// headwords that is not "[romanisation]" followed by the glosses) or is longer than a fixed limit
// is not imported: a load error names it by number and quotes it (the first few; the rest are
// counted). So are the glosses of a section without a translation-equivalent descriptor. The last
// line is read without a final line break. Progress goes to the driver's progress interface at
// most every 100 ms; a false answer stops the import (a load error; the entries read so far
// stay). Results: 0 imported, -1 refused or failed. The caller keeps the document's write lock
// free: the driver takes it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"

class zcAttribute;
class zcEntry;
class zcLanguage;

class CImporterCEDICT : public zcIO {
public:
  int OpenDatasource(const std::wstring& path) override;
  std::wstring GetDatasource() const override { return m_sPath; }
  int LoadDictionary(int& progress, std::wstring& status) override;
  int LoadMerge(int& progress, std::wstring& status) override;

  // Gets the entry element's attributes ready ("LemmaSign" renamed "Simplified" when there is no
  // "Simplified"; the others made where missing). False when the document has no entry element
  // or no section.
  bool PrepareImport();
  // One line of the file into the first section (PrepareImport first): 0 when it gave an entry,
  // 1 for an empty or comment line, -1 for a line that does not fit the format (nothing is
  // added). The entry is appended; the import re-sorts the section and numbers its homonyms once
  // at its end.
  int ParseLine(const std::wstring& line);
  // Glosses dropped because the section has no translation-equivalent descriptor.
  int GetNumLinesWithoutGlosses() const { return m_nNoGlosses; }

private:
  int Import(bool load);
  int MakeDictionary();
  int ImportLines(FILE* in, int bomKind);

  std::wstring m_sPath;
  std::map<std::wstring, zcAttribute*> m_mapAttributes;
  std::vector<zcEntry*> m_apNew;
  zcLanguage* m_pSection = nullptr;
  int m_nNoGlosses = 0;
};

// The numbered romanisation with tone marks: "ni3 hao3" gives "nǐ hǎo". A syllable that does not
// end in a tone digit 1 to 5 is left out, its separating blank kept ("yi1 , er4" gives "yī  èr").
// "u:" is ü; upper-case vowels are marked in upper case.
std::wstring zPinyinFromNumbered(const std::wstring& numbered);

// The registration: GUID {E1EADFF6-01B0-4B85-BAC3-26BA7CD6DE52}, tag "cedict", flags
// IOFLAG_IMPORT | IOFLAG_CANMERGE (0x60), caption "CEDICT Chinese - English Dictionary Format",
// with the data-source selector given. False when refused.
bool zRegisterCEDICTImporter(zcIORegistry* registry, IO_SELECTDATASOURCE select = nullptr);
extern const wchar_t* const CEDICTIMPORTER_GUID;
