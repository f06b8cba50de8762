#include "editor/formats/cedictimporter.h"

#include <chrono>
#include <memory>
#include <vector>

#include "Shared/editing/importhelpers.h"
#include "Shared/editing/newstructure.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/numbering.h"
#include "quendle/text/encoding.h"
#include "quendle/text/guid.h"
#include "quendle/text/strings.h"
#include "quendle/text/textfile.h"
#include "quendle/text/utf.h"

const wchar_t* const CEDICTIMPORTER_GUID = L"{E1EADFF6-01B0-4B85-BAC3-26BA7CD6DE52}";

namespace {

// A line longer than this (wide characters) is not a dictionary line; it is skipped.
constexpr size_t kMaxLine = 1 << 16;
// Lines that are not imported are named one by one up to this many, then counted.
constexpr int kMaxNamedLines = 20;
// How much of such a line its message quotes.
constexpr size_t kQuotedChars = 120;

const wchar_t* const kAttrNames[] = {L"Simplified", L"Traditional", L"Pinyin", L"PinyinNum"};

// The vowel forms by tone 1 to 4 (tone 5 is unmarked); ü stands for "u:".
struct ToneRow {
  wchar_t vowel;
  wchar_t marks[4];
};
const ToneRow kTones[] = {
    {L'a', {0x0101, 0x00E1, 0x01CE, 0x00E0}}, {L'e', {0x0113, 0x00E9, 0x011B, 0x00E8}},
    {L'i', {0x012B, 0x00ED, 0x01D0, 0x00EC}}, {L'o', {0x014D, 0x00F3, 0x01D2, 0x00F2}},
    {L'u', {0x016B, 0x00FA, 0x01D4, 0x00F9}}, {0x00FC, {0x01D6, 0x01D8, 0x01DA, 0x01DC}},
    {L'A', {0x0100, 0x00C1, 0x01CD, 0x00C0}}, {L'E', {0x0112, 0x00C9, 0x011A, 0x00C8}},
    {L'I', {0x012A, 0x00CD, 0x01CF, 0x00CC}}, {L'O', {0x014C, 0x00D3, 0x01D1, 0x00D2}},
    {L'U', {0x016A, 0x00DA, 0x01D3, 0x00D9}}, {0x00DC, {0x01D5, 0x01D7, 0x01D9, 0x01DB}},
};

const ToneRow* Vowel(wchar_t c) {
  for (const ToneRow& r : kTones)
    if (r.vowel == c) return &r;
  return nullptr;
}

bool IsMedial(wchar_t c) { return c == L'i' || c == L'u' || c == L'I' || c == L'U' || c == 0x00FC || c == 0x00DC; }

// A syllable without its tone digit, the tone marked on the right vowel: a, e and o take it;
// of several vowels an i or u before another passes it on to the next.
std::wstring MarkTone(std::wstring s, int tone) {
  zStrReplaceW(s, L"u:", L"\u00FC");
  zStrReplaceW(s, L"U:", L"\u00DC");
  if (tone < 1 || tone > 4) return s;
  int vowels = 0;
  for (wchar_t c : s)
    if (Vowel(c)) ++vowels;
  bool passOn = false;
  for (wchar_t& c : s) {
    const ToneRow* r = Vowel(c);
    if (!r) continue;
    if (!passOn && IsMedial(c) && vowels > 1) {
      passOn = true;
      continue;
    }
    c = r->marks[tone - 1];
    break;
  }
  return s;
}

// Checks that the file is UTF-8 text without NUL bytes, reading it in pieces. Empty when it is.
std::wstring CheckText(const std::wstring& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(zOpenFile(path, "rb"), &fclose);
  if (!f) return L"Could not read the file " + path;
  std::vector<char> buf(1 << 16);
  std::string carry;
  int64_t offset = 0;
  for (;;) {
    size_t n = fread(buf.data(), 1, buf.size(), f.get());
    if (n == 0) break;
    for (size_t i = 0; i < n; ++i)
      if (buf[i] == 0)
        return L"The file is not text (a NUL byte at offset " + std::to_wstring(offset + (int64_t)i) + L"): " + path;
    std::string piece = carry + std::string(buf.data(), n);
    // A character cut at the end of the piece waits for the next one.
    size_t k = piece.size(), cont = 0;
    while (k > 0 && cont < 3 && ((unsigned char)piece[k - 1] & 0xC0) == 0x80) --k, ++cont;
    size_t keep = piece.size();
    if (k > 0) {
      unsigned char lead = (unsigned char)piece[k - 1];
      size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (need > piece.size() - (k - 1)) keep = k - 1;
    }
    if (!zIsValidUTF8(std::string_view(piece).substr(0, keep)))
      return L"The file is not UTF-8 text (invalid bytes near offset " + std::to_wstring(offset) + L"): " + path;
    carry = piece.substr(keep);
    offset += (int64_t)n;
  }
  if (ferror(f.get())) return L"Could not read the file " + path;
  if (!carry.empty()) return L"The file is not UTF-8 text (it ends inside a character): " + path;
  return std::wstring();
}

zcIO* AllocateIO_CEDICT() { return new CImporterCEDICT; }

}  // namespace

std::wstring zPinyinFromNumbered(const std::wstring& numbered) {
  std::wstring out;
  std::vector<std::wstring> syllables;
  zStrTokW(numbered, syllables, L" ");
  for (size_t i = 0; i < syllables.size(); ++i) {
    const std::wstring& s = syllables[i];
    if (!s.empty() && s.back() >= L'1' && s.back() <= L'5') out += MarkTone(s.substr(0, s.size() - 1), s.back() - L'0');
    if (i + 1 < syllables.size()) out += L' ';
  }
  return out;
}

int CImporterCEDICT::OpenDatasource(const std::wstring& path) {
  m_sPath = path;
  return 1;
}

int CImporterCEDICT::LoadDictionary(int& progress, std::wstring& status) {
  (void)status;
  progress = 100;
  if (!m_pDoc) {
    AddLoadErrorW(L"No document to load into");
    return -1;
  }
  if (m_pDoc->GetDictionary()) {
    AddLoadErrorW(L"The document already holds a dictionary; use merge instead");
    return -1;
  }
  return Import(true);
}

int CImporterCEDICT::LoadMerge(int& progress, std::wstring& status) {
  (void)status;
  progress = 100;
  if (!m_pDoc || !m_pDoc->GetDictionary()) {
    AddLoadErrorW(L"There is no dictionary to merge into");
    return -1;
  }
  return Import(false);
}

int CImporterCEDICT::Import(bool load) {
  const std::wstring bad = CheckText(m_sPath);
  if (!bad.empty()) {
    AddLoadErrorW(bad.c_str());
    return -1;
  }
  int bomKind = zBOM_NONE;
  FILE* in = zOpenTextFile(m_sPath, bomKind, zENCODING_UTF8);
  if (!in) {
    AddLoadErrorW((L"Could not read the file " + m_sPath).c_str());
    return -1;
  }
  int rc = 0;
  {
    zcDocumentWriteLock lock(m_pDoc);
    if (load) rc = MakeDictionary();
    if (rc == 0) rc = ImportLines(in, bomKind);
  }
  zCloseTextFile(in);
  return rc;
}

int CImporterCEDICT::MakeDictionary() {
  // The structure and style set of a new document from File > New, so that the entries show
  // styled; the default structure when the shipped template is missing or unreadable.
  if (m_pDoc->GetDocumentType().empty()) m_pDoc->CreateDoc(L"Zedra");
  std::wstring error;
  const std::wstring templatePath = zBilingualTemplatePath(g_sDataPath);
  if (!zSetupNewDocumentStructure(m_pDoc, templatePath, error)) {
    moLog(L"CEDICT import: the template %ls could not be read (%ls); the default structure is used",
          templatePath.c_str(), error.c_str());
    m_pDoc->CreateDoc(L"Zedra");  // drops what was read of it
    if (!zSetupNewDocumentStructure(m_pDoc, std::wstring(), error)) {
      AddLoadErrorW((L"No structure could be made: " + error).c_str());
      return -1;
    }
  }
  m_pDoc->CreateDefaultLabelSets();
  auto* dict = static_cast<zcDictionary*>(m_pDoc->AllocateElementByID(ELEMID_DICTIONARY, true, false));
  if (!dict) {
    AddLoadErrorW(L"The structure has no dictionary element");
    return -1;
  }
  m_pDoc->SetDictionary(dict);
  dict->SetDoc(m_pDoc);
  dict->Create(L"CEDICT", L"Chinese", 0, L"English", 0, L"CEDICT", L"Zedra CEDICT importer");
  zSetSectionLanguageCode(dict->GetLanguage(0), L"zh");
  zSetSectionLanguageCode(dict->GetLanguage(1), L"en");
  // The glosses of the Chinese section are the structure's translation equivalents (text).
  if (zcLanguage* zh = dict->GetLanguage(0); zh && zh->m_aTEDesc.empty())
    zh->m_aTEDesc.push_back(zcAttributeDesc(ELEMID_TE, 0));
  return 0;
}

bool CImporterCEDICT::PrepareImport() {
  m_mapAttributes.clear();
  m_apNew.clear();
  m_nNoGlosses = 0;
  zcDictionary* dict = m_pDoc ? m_pDoc->GetDictionary() : nullptr;
  m_pSection = dict && dict->GetNumLanguages() > 0 ? dict->GetLanguage(0) : nullptr;
  zcElement* entry = m_pDoc ? m_pDoc->GetDTD()->GetElementByID(ELEMID_ENTRY) : nullptr;
  if (!entry || !m_pSection) return false;
  for (const wchar_t* name : kAttrNames) m_mapAttributes[name] = entry->FindAttributeByName(name);
  if (!m_mapAttributes[L"Simplified"]) {
    if (zcAttribute* lemma = entry->FindAttributeByName(L"LemmaSign")) {
      lemma->SetName(L"Simplified");
      m_mapAttributes[L"Simplified"] = lemma;
    }
  }
  // Made as the structure editor makes them: with a style in every style set.
  for (const wchar_t* name : kAttrNames)
    if (!m_mapAttributes[name] && !(m_mapAttributes[name] = zEnsureAttributeExists(m_pDoc, entry, name))) return false;
  return true;
}

int CImporterCEDICT::ImportLines(FILE* in, int bomKind) {
  if (!PrepareImport()) {
    AddLoadErrorW(L"The document has no entry element or no section, or its entry element cannot take the CEDICT "
                  L"attributes; nothing was imported");
    return -1;
  }
  zcTextFileLineReader reader(in, bomKind, zENCODING_UTF8);
  std::vector<wchar_t> buf(kMaxLine + 1);
  int64_t lines = 0, entries = 0, refused = 0;
  bool inLongLine = false, cancelled = false;
  auto lastUpdate = std::chrono::steady_clock::now();
  const int entriesBefore = m_pSection->GetNumEntries();
  // Lines that are not imported are named (line number and text) in the load errors.
  auto refuse = [&](const std::wstring& what) {
    if (++refused <= kMaxNamedLines) AddLoadErrorW((L"Line " + std::to_wstring(lines) + L" " + what).c_str());
  };
  auto quoted = [](const std::wstring& line) {
    return line.size() > kQuotedChars ? zStrLeft(line, kQuotedChars) + L"\u2026" : line;
  };
  // Entries go to the end of the section, which is put in order once at the end.
  while (reader.ReadLineIntoBuf(buf.data(), buf.size())) {
    if (reader.LastLineWasCut() || inLongLine) {
      if (!inLongLine) {
        ++lines;
        refuse(L"is longer than " + std::to_wstring(kMaxLine) + L" characters and was not imported");
      }
      inLongLine = reader.LastLineWasCut();
      continue;
    }
    ++lines;
    std::wstring line(buf.data());
    const int parsed = ParseLine(line);
    if (parsed == 0) ++entries;
    else if (parsed < 0) refuse(L"is not a CEDICT entry and was not imported: " + quoted(line));
    if ((lines & 255) == 0 && std::chrono::steady_clock::now() - lastUpdate > std::chrono::milliseconds(100)) {
      lastUpdate = std::chrono::steady_clock::now();
      if (!UpdateProgress(std::to_wstring(entries) + L" entries")) {
        cancelled = true;
        break;
      }
    }
  }
  if (m_pSection->GetNumEntries() != entriesBefore) {
    m_pSection->ResortEntries(false, false, true);
    // Entries of one headword are numbered 1..n in file order (after the section's own).
    zFixLangHomonymNumbers(m_pSection, m_apNew);
  }
  m_apNew.clear();
  moLog("CEDICT import: %lld lines, %lld entries, %lld not imported", (long long)lines, (long long)entries,
        (long long)refused);
  if (refused > kMaxNamedLines)
    AddLoadErrorW((std::to_wstring(refused - kMaxNamedLines) + L" more lines are not CEDICT entries and were not imported")
                      .c_str());
  if (m_nNoGlosses > 0)
    AddLoadErrorW((L"The section has no translation-equivalent type: the glosses of " + std::to_wstring(m_nNoGlosses) +
                   L" lines were not imported")
                      .c_str());
  if (cancelled) {
    AddLoadErrorW((L"Import cancelled by the user after " + std::to_wstring(entries) + L" entries").c_str());
    return -1;
  }
  return 0;
}

int CImporterCEDICT::ParseLine(const std::wstring& line) {
  if (line.empty() || line[0] == L'#') return 1;
  if (!m_pSection) return -1;
  const size_t blank = line.find(L' ');
  if (blank == std::wstring::npos) return -1;
  const std::wstring traditional = line.substr(0, blank);
  const std::wstring remainder = line.substr(blank + 1);
  const size_t blank2 = remainder.find(L' ');
  const std::wstring simplified = remainder.substr(0, blank2);
  const std::wstring rest = blank2 == std::wstring::npos ? std::wstring() : remainder.substr(blank2 + 1);
  if (traditional.empty() || simplified.empty()) return -1;
  // After the two headwords only the bracketed romanisation may come, then the glosses: other
  // text would be lost, so such a line is not imported.
  std::wstring numbered, glosses;
  if (const size_t open = rest.find_first_not_of(L' '); open != std::wstring::npos) {
    const size_t close = rest[open] == L'[' ? rest.find(L']', open + 1) : std::wstring::npos;
    if (close == std::wstring::npos) return -1;
    numbered = rest.substr(open + 1, close - open - 1);
    glosses = zStrTrimmed(rest.substr(close + 1));
  }

  auto* entry = static_cast<zcEntry*>(m_pDoc->AllocateElementByID(ELEMID_ENTRY, true, false));
  if (!entry) return -1;
  auto set = [&](const wchar_t* name, const std::wstring& value) {
    zcAttribute* a = m_mapAttributes[name];
    if (!a) return;
    if (a->GetID() == ATTRID_ENTRY_LEMMASIGN) entry->SetLemmaSign(value.c_str());
    else entry->SetAttributeS(a, value.c_str());
  };
  set(L"Pinyin", zPinyinFromNumbered(numbered));
  set(L"PinyinNum", numbered);
  set(L"Simplified", simplified);
  set(L"Traditional", traditional);
  entry->SetChanged(true, false);
  entry->SetNew(true, false);
  m_pSection->AddChildLast(entry);
  m_apNew.push_back(entry);

  std::vector<std::wstring> pieces;
  for (const std::wstring& p : zcStrTok::StrTokFast(glosses, L"/"))
    if (!p.empty()) pieces.push_back(p);
  if (pieces.empty()) return 0;
  zcNode* sense = m_pSection->m_aTEDesc.empty() ? nullptr : m_pDoc->AllocateElementByID(ELEMID_SENSE, true, false);
  if (!sense) {
    ++m_nNoGlosses;
    return 0;
  }
  entry->AddChildOrdered(sense);
  const zcAttributeDesc te = m_pSection->m_aTEDesc.front();
  for (const std::wstring& p : pieces) {
    zcNode* node = m_pDoc->AllocateElementByID(te.elemID, true, false);
    if (!node) {
      ++m_nNoGlosses;
      break;
    }
    sense->AddChildOrdered(node);
    if (te.attrID) node->SetAttributeSByID(te.attrID, p.c_str());
    else if (zcText* text = m_pDoc->AllocateTextNodeWithValue(p)) node->AddChildLast(text);
  }
  CalculateAutoNumbering(entry);
  return 0;
}

bool zRegisterCEDICTImporter(zcIORegistry* registry, IO_SELECTDATASOURCE select) {
  if (!registry) return false;
  return registry->RegisterIO(zStringToGUID(CEDICTIMPORTER_GUID), IOFLAG_IMPORT | IOFLAG_CANMERGE, L"cedict",
                              L"CEDICT Chinese - English Dictionary Format", &AllocateIO_CEDICT, select);
}
