// The TBX, TMX and XLIFF writers: the tree of a termbase or translation document written back as
// XML, streamed to a file beside the target that is renamed into place.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "quendle/export/xmlexportoptions.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/escape.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"
#include "quendle/xml/translationxml.h"

namespace {

const wchar_t* const kHeaderLemma = L"_MARTIF HEADER_";

// UTF-8 output, escaped as it is appended, gathered in a buffer that goes to the file in large
// pieces.
class XMLOut {
public:
  explicit XMLOut(const std::wstring& path) : m_File(path, true) {}
  bool Opened() const { return m_File.IsOpened(); }
  XMLOut& operator<<(std::wstring_view text) {
    zAppendUTF8(m_sBuf, text);
    return Filled();
  }
  void Text(std::wstring_view text) {
    zAppendEscapedXML8(m_sBuf, text, zXML_CONTENT, zXML_CONTROLS_DROP);
    Filled();
  }
  void Attr(std::wstring_view name, std::wstring_view value) {
    *this << L" " << name << L"=\"";
    zAppendEscapedXML8(m_sBuf, value, zXML_ATTRIBUTE, zXML_CONTROLS_DROP);
    *this << L"\"";
  }
  bool Commit() {
    Drain();
    return m_File.IsOk() && m_File.Commit();
  }

private:
  XMLOut& Filled() {
    if (m_sBuf.size() > (1u << 20)) Drain();
    return *this;
  }
  void Drain() {
    if (!m_sBuf.empty()) m_File.Write(m_sBuf);
    m_sBuf.clear();
  }
  zcFileOutStream m_File;
  std::string m_sBuf;
};

// Element and attribute names come from the document's structure: one that is no XML name is
// made into one, so the file stays well-formed.
std::wstring XMLName(const wchar_t* name) {
  std::wstring n = name ? name : L"";
  if (zIsValidXMLName(n) != 0) zMakeValidXMLName(n);
  return n;
}

bool WrittenValue(const zcNode* node, const zcAttribute* a, std::wstring& value) {
  value = node->GetAttributeDisplayAsString(a, L",");
  if (value.empty()) return false;
  const zeDefaultType d = a->GetDefaultType();
  return !((d == ATTRDEF_VALUE || d == ATTRDEF_FIXED) && value == a->GetDefault());
}

enum class Dialect { TMX, XLIFF, TBX };

// The attributes an entry has for the editor's own bookkeeping (its headword, homonym number and
// incomplete mark), which no TBX element carries: a termbase entry's headword is its first term.
bool EntryBookkeeping(const zcNode* node, const zcAttribute* a) {
  if (!node->IsKindOfClass(NODE_ENTRY)) return false;
  const moID id = a->GetID();
  return id == ATTRID_ENTRY_LEMMASIGN || id == ATTRID_ENTRY_HOMNUM || id == ATTRID_ENTRY_INCOMPLETE;
}

void WriteAttributes(XMLOut& out, const zcNode* node, Dialect dialect, const wchar_t* skip = nullptr) {
  std::wstring value;
  for (unsigned i = 0; i < node->GetNumAttributes(); ++i) {
    const zcAttribute* a = node->GetAttributeDescriptor((int)i);
    if (!a || (skip && std::wstring_view(a->GetName()) == skip) || !WrittenValue(node, a, value)) continue;
    if (dialect == Dialect::TBX && EntryBookkeeping(node, a)) continue;
    std::wstring name = a->GetName();
    // The TBX reader keeps attributes under their local names.
    if (dialect == Dialect::TBX && name == L"lang") name = L"xml:lang";
    out.Attr(XMLName(name.c_str()), value);
  }
}

void WriteCDATA(XMLOut& out, const std::wstring& text) {
  std::wstring t;
  for (wchar_t c : text)
    if (zIsXMLChar((uint32_t)c)) t += c;
  for (size_t i; (i = t.find(L"]]>")) != std::wstring::npos;) {
    out << L"<![CDATA[" << std::wstring_view(t).substr(0, i + 2) << L"]]>";
    t.erase(0, i + 2);
  }
  out << L"<![CDATA[" << t << L"]]>";
}

void WriteNode(XMLOut& out, zcNode* node, Dialect dialect);

// True when text below the node holds a line break or a tab (layout that a reader which does not
// preserve white space would turn into a space).
bool HoldsLayout(const zcNode* node) {
  const int cls = node->GetClassType();
  if (cls == NODE_TEXTNODE || cls == NODE_CDATA)
    return static_cast<const zcText*>(node)->GetText().find_first_of(L"\n\t\r") != std::wstring::npos;
  for (int i = 0; i < node->GetNumChildren(); ++i)
    if (HoldsLayout(node->GetChild(i))) return true;
  return false;
}

void WriteChildren(XMLOut& out, zcNode* node, Dialect dialect) {
  for (int i = 0; i < node->GetNumChildren(); ++i) WriteNode(out, node->GetChild(i), dialect);
}

void WriteNode(XMLOut& out, zcNode* node, Dialect dialect) {
  if (!node) return;
  switch (node->GetClassType()) {
    case NODE_TEXTNODE: out.Text(static_cast<zcText*>(node)->GetText()); return;
    case NODE_CDATA: WriteCDATA(out, static_cast<zcText*>(node)->GetText()); return;
    case NODE_ERROR: out.Text(static_cast<zcText*>(node)->GetText()); return;
    default: break;
  }
  if (!node->GetElement()) return;
  const std::wstring name = XMLName(node->GetElement()->GetName());
  out << L"<" << name;
  // XLIFF readers collapse white space in a unit unless it says otherwise: the line breaks and
  // tabs of its source and target are content.
  const bool preserve = dialect == Dialect::XLIFF && name == L"trans-unit" && HoldsLayout(node);
  WriteAttributes(out, node, dialect, preserve ? L"xml:space" : nullptr);
  if (preserve) out.Attr(L"xml:space", L"preserve");
  if (node->GetNumChildren() == 0) {
    out << L"/>";
    return;
  }
  out << L">";
  WriteChildren(out, node, dialect);
  out << L"</" << name << L">";
}

int Finish(XMLOut& out, const std::wstring& path, std::wstring* error) {
  if (out.Commit()) return 0;
  if (error) *error = L"The file could not be written: " + path;
  return -1;
}

int Refuse(const std::wstring& text, std::wstring* error) {
  if (error) *error = text;
  return -1;
}

zcLanguage* FirstSection(zcDictionary* dict) { return dict && dict->GetNumLanguages() > 0 ? dict->GetLanguage(0) : nullptr; }

// ---- TBX

// The term-line attribute "Term" of a node, or null when the node is no term line.
const zcAttribute* TermAttribute(const zcNode* node) {
  const zcElement* e = node ? node->GetElement() : nullptr;
  return e && node->GetClassType() != NODE_TEXTNODE && node->GetClassType() != NODE_CDATA
             ? e->FindAttributeByName(L"Term")
             : nullptr;
}

void WriteTermLine(XMLOut& out, zcNode* line, const zcAttribute* termAttr) {
  const std::wstring term = line->GetAttributeDisplayAsString(termAttr, L",");
  // A term line that took over an ntig keeps that form: the term and the ntig's notes in its
  // termGrp.
  zcNode* ntig = nullptr;
  for (int i = 0; i < line->GetNumChildren() && !ntig; ++i)
    if (zcNode* c = line->GetChild(i); c && c->GetElement() && std::wstring_view(c->GetElement()->GetName()) == L"ntig")
      ntig = c;
  out << (ntig ? L"<ntig><termGrp><term" : L"<tig><term");
  for (unsigned i = 0; i < line->GetNumAttributes(); ++i) {
    const zcAttribute* a = line->GetAttributeDescriptor((int)i);
    std::wstring value;
    if (!a || a == termAttr || std::wstring_view(a->GetName()) == L"xml:lang" || !WrittenValue(line, a, value)) continue;
    out.Attr(XMLName(a->GetName()), value);
  }
  out << L">";
  out.Text(term);
  out << L"</term>";
  if (ntig) {
    WriteChildren(out, ntig, Dialect::TBX);
    out << L"</termGrp>";
  }
  for (int i = 0; i < line->GetNumChildren(); ++i)
    if (line->GetChild(i) != ntig) WriteNode(out, line->GetChild(i), Dialect::TBX);
  out << (ntig ? L"</ntig>" : L"</tig>");
}

void WriteTermEntry(XMLOut& out, zcEntry* entry) {
  out << L"<termEntry";
  WriteAttributes(out, entry, Dialect::TBX);
  out << L">";
  const zcElement* open = nullptr;
  for (int i = 0; i < entry->GetNumChildren(); ++i) {
    zcNode* c = entry->GetChild(i);
    const zcAttribute* termAttr = TermAttribute(c);
    if (open && (!termAttr || c->GetElement() != open)) {
      out << L"</langSet>";
      open = nullptr;
    }
    if (!termAttr) {
      WriteNode(out, c, Dialect::TBX);
      continue;
    }
    if (!open) {
      open = c->GetElement();
      const zcAttribute* lang = open->FindAttributeByName(L"xml:lang");
      std::wstring code = lang ? c->GetAttributeDisplayAsString(lang, L",") : std::wstring();
      if (code.empty()) code = open->GetName();
      out << L"<langSet";
      out.Attr(L"xml:lang", code);
      out << L">";
    }
    WriteTermLine(out, c, termAttr);
  }
  if (open) out << L"</langSet>";
  out << L"</termEntry>\n";
}

}  // namespace

int OutputTMX(zcDocument* doc, zcDictionary* dict, const std::wstring& path, const SExportOptions&,
              const zsXMLExportOptions&, std::wstring* error) {
  zcLanguage* section = FirstSection(dict);
  if (!doc || !section || section->GetNumEntries() < 1)
    return Refuse(L"The document holds no translation memory to write", error);
  XMLOut out(path);
  if (!out.Opened()) return Refuse(L"The file could not be created: " + path, error);
  out << L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // A translation memory has one root: the entry "tmx".
  WriteNode(out, section->GetEntry(0), Dialect::TMX);
  out << L"\n";
  return Finish(out, path, error);
}

int OutputXLIFF(zcDocument* doc, zcDictionary* dict, const std::wstring& path, const SExportOptions&,
                const zsXMLExportOptions&, std::wstring* error) {
  zcLanguage* section = FirstSection(dict);
  if (!doc || !section) return Refuse(L"The document holds no XLIFF content to write", error);
  XMLOut out(path);
  if (!out.Opened()) return Refuse(L"The file could not be created: " + path, error);
  out << L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff";
  WriteAttributes(out, section, Dialect::XLIFF);
  out << L">\n";
  for (int i = 0; i < section->GetNumEntries(); ++i) {
    WriteNode(out, section->GetEntry(i), Dialect::XLIFF);
    out << L"\n";
  }
  out << L"</xliff>\n";
  return Finish(out, path, error);
}

int OutputTBX(zcDocument* doc, zcDictionary* dict, const std::wstring& path, const SExportOptions&,
              const zsXMLExportOptions&, std::wstring* error) {
  zcLanguage* section = FirstSection(dict);
  if (!doc || !section) return Refuse(L"The document holds no termbase to write", error);
  XMLOut out(path);
  if (!out.Opened()) return Refuse(L"The file could not be created: " + path, error);
  std::wstring lang;
  if (const zcAttribute* a = section->GetElement() ? section->GetElement()->FindAttributeByName(L"xml:lang") : nullptr)
    lang = section->GetAttributeDisplayAsString(a, L",");
  out << L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\"";
  out.Attr(L"xml:lang", lang.empty() ? L"en" : lang);
  out << L">\n";
  zcEntry* header = nullptr;
  for (int i = 0; i < section->GetNumEntries() && !header; ++i)
    if (zcEntry* e = section->GetEntry(i); e && e->GetLemmaSignL() == kHeaderLemma) header = e;
  if (header) {
    out << L"<martifHeader>";
    WriteChildren(out, header, Dialect::TBX);
    out << L"</martifHeader>\n";
  } else {
    out << L"<martifHeader><fileDesc><sourceDesc><p>zdTerm</p></sourceDesc></fileDesc></martifHeader>\n";
  }
  out << L"<text>\n<body>\n";
  // The section shows its entries by headword; the file keeps the order they were read in (node
  // IDs grow as entries are read or made), entries made since at the end.
  std::vector<zcEntry*> entries;
  entries.reserve((size_t)section->GetNumEntries());
  for (int i = 0; i < section->GetNumEntries(); ++i)
    if (zcEntry* e = section->GetEntry(i); e && e != header) entries.push_back(e);
  std::stable_sort(entries.begin(), entries.end(), [](const zcEntry* a, const zcEntry* b) { return a->GetID() < b->GetID(); });
  for (zcEntry* e : entries) WriteTermEntry(out, e);
  out << L"</body>\n</text>\n</martif>\n";
  return Finish(out, path, error);
}
