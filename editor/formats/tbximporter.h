// CTBXImporter: the storage driver that reads a TBX termbase (also a multi-gigabyte IATE export)
// into a termbase document: one section named by the root's xml:lang, an entry per termEntry
// (and one "_MARTIF HEADER_" entry for the header), in each entry one term line per term, a node
// of the element type named by the term's language code whose "Term" attribute holds the term.
// Other TBX elements become element nodes whose types are added to the structure as they come.
//
// Contract:
// - Constructed directly (no dialog) it reads its settings from the options store group
//   "/Importers/TBX" (SetupSettingsTBX declares them). Loading: AttachDoc, OpenDatasource,
//   LoadDictionary (an empty document) -> 0 when a termbase was built, also after an orderly
//   stop, -1 otherwise; the messages are the driver's load errors.
// - Every 30,001 start elements the load reports "Loaded N entries, M terms ..." through the
//   progress interface ("UpdateProgress"; false stops the load) and checks the memory limit. A
//   stop keeps what was read, post-processes it, and adds the reason to the load errors; nothing
//   is shown while the load runs (the caller shows the load errors afterwards).
// - The file is untrusted: no external entity or DTD is read, entity expansion is capped, every
//   failure of the parser becomes a load error and the parser is released on every path.
// - A file that cannot be read whole (not well-formed, cut short, a reference to an external
//   entity or to one it does not declare, too many entity expansions) is refused: -1.
// - A load that did not read everything (stopped, or a language subset) is partial: Save over
//   the source is refused (a save error says so); SaveAs to another path writes it.
// - Save and SaveAs write TBX beside the target and rename it into place: a failed save leaves
//   the target as it was.
#pragma once

#include <xercesc/sax2/DefaultHandler.hpp>

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/formats/xmlimporter.h"
#include "quendle/base/stopwatch.h"

class zcProperties;
class zcAttribute;
class zcElement;
class zcNode;
class zcLanguage;
class zcIORegistry;

// The importer's settings, as the options store holds them.
struct zsTBXImportSettings {
  bool bReplaceNewlines = false;  // "ReplaceNewlinesWithOurPercentMarkup"
  bool bLoadAllLanguages = true;  // "LoadAllLanguages"
  std::wstring sLanguageList;     // "LoadLanguageList": comma-separated codes
  int64_t nMaxMemoryUsageMB = 0;  // "MaxMemoryUsage64bit": 0 = no limit
};

// Declares the five settings under "/Importers/TBX" with their defaults and help texts.
void SetupSettingsTBX(zcProperties* props);
// Reads them (defaults for missing keys).
zsTBXImportSettings zReadTBXImportSettings(const zcProperties* props);

class CTBXImporter : public CXMLImporter, public xercesc::DefaultHandler {
public:
  // Reads the settings from the options store.
  CTBXImporter();
  // Takes the settings given (the options store is not read).
  explicit CTBXImporter(const zsTBXImportSettings& settings);
  ~CTBXImporter() override;

  int LoadDictionary(int& progress, std::wstring& status) override;
  int LoadMerge(int& progress, std::wstring& status) override;
  int Save(std::vector<zcEntry*>& entries) override;
  int SaveAs(const std::wstring& path, zcProgress* progress = nullptr) override;

  // True when the load did not read the whole file (stopped, or a language subset).
  bool IsPartial() const { return m_bPartial; }
  int GetEntriesLoaded() const { return m_nEntriesLoaded; }
  int GetTermsLoaded() const { return m_nTermsLoaded; }
  // The language codes selected by the settings (trimmed, non-empty, case kept).
  const std::set<std::wstring>& GetSelectedLanguages() const { return m_SelectedLanguages; }
  int64_t GetMaxMemoryUsageMB() const { return (int64_t)m_nMaxMemoryUsageMB; }
  // Start elements between two load checks, and the source of the memory figure (bytes in use;
  // tests set both to drive the check).
  int m_nCheckEvery = 30000;
  uint64_t (*m_pMemoryInUse)() = nullptr;

  // ---- SAX callbacks
  void startElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname,
                    const xercesc::Attributes& attrs) override;
  void endElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname) override;
  void characters(const XMLCh* const chars, const XMLSize_t length) override;
  void endDocument() override;
  void warning(const xercesc::SAXParseException& e) override;
  void error(const xercesc::SAXParseException& e) override;
  void fatalError(const xercesc::SAXParseException& e) override;
  void startEntity(const XMLCh* const name) override;

protected:
  virtual void CreateDefaultStyle(zcElement* type, zcElement* parent);
  virtual zcNode* AddElementNode(const std::wstring& name, const xercesc::Attributes& attrs, unsigned elementID);
  virtual void ApplyAttributes(zcNode* node, const xercesc::Attributes& attrs);
  virtual void martif(const xercesc::Attributes& attrs);
  virtual void martifHeader(const xercesc::Attributes& attrs);
  virtual void termEntry(const xercesc::Attributes& attrs);
  virtual void aux(const xercesc::Attributes& attrs);
  virtual void langSet(const xercesc::Attributes& attrs);
  virtual void ntig(const xercesc::Attributes& attrs);
  virtual void term(const xercesc::Attributes& attrs);
  virtual void martifEnd();
  virtual void martifHeaderEnd();
  virtual void termEntryEnd();
  virtual void auxEnd();
  virtual void langSetEnd();
  virtual void ntigEnd();
  virtual void termEnd();

private:
  void ApplySettings(const zsTBXImportSettings& settings);
  void LoadCheck();
  // Adds the parser's text to the text target.
  void AddText(std::u16string_view units);
  // A tag ends the text between two tags (characters).
  void EndTextRun();
  // The term text of a term line goes straight into its "Term" attribute (below) while the line
  // holds nothing else that the end processing would read: these move it back into a text node
  // (the line's first child) when it stops being so, and write the attribute when the line is
  // done.
  void MaterialiseDirectTerm();
  void FlushDirectTerm();
  zcElement* TermLineType(const std::wstring& code);
  zcNode* NewTermLine();
  void SplitTerm();
  void StopLoad(const std::wstring& loadError, const std::wstring& reason);
  // Ends the parse for an error that refuses the file, `message` among the load errors.
  void Refuse(const std::wstring& message);
  void Stopped(const std::wstring& reason);

  // The (type, parent type) pairs CreateDefaultStyle has styled since the structure or the styles
  // last changed otherwise: styling them again would change nothing.
  std::set<std::pair<zcElement*, zcElement*>> m_StyledTypes;
  zcNode* m_pEntryNode = nullptr;
  zcNode* m_pLanguageNode = nullptr;
  zcElement* m_pLanguageElement = nullptr;
  std::deque<zcNode*> m_CurrentParentStack;
  zcNode* m_pTextNode = nullptr;
  std::map<std::wstring, zcElement*> m_LanguageElements;
  int m_nSkipLanguage = 0;
  zcElement* m_pEntryElement = nullptr;
  int m_nElementCounter = 0;
  std::set<std::wstring> m_SelectedLanguages;
  bool m_bReplaceNewlines = false;
  bool m_bLoadAllLanguages = true;
  uint64_t m_nMaxMemoryUsageMB = 0;
  zcStopWatch m_LoadTimer;
  int m_nEntriesLoaded = 0;
  int m_nTermsLoaded = 0;
  bool m_bInHeader = false;
  bool m_bTermOwnsLanguageNode = false;
  bool m_bFreshLanguageNode = false;

  zcLanguage* m_pCurrentlanguage = nullptr;
  bool m_bStop = false;
  bool m_bPartial = false;
  bool m_bFatal = false;  // the parse met an error that refuses the file
  bool m_bEndProcessed = false;
  // Per open generic element: whether it pushed a text target (elements without a node push a
  // null one, so that their text is dropped).
  std::vector<std::wstring> m_aParseErrors;
  // The text since the last tag: whether it holds more than white space, and the white space
  // held while it does not.
  bool m_bRunHasText = false;
  std::u16string m_sBlankRun;
  uint64_t m_nExpansions = 0;
  uint64_t m_nDelivered = 0;
  int64_t m_nFileSize = 0;
  std::wstring m_sLoadedFrom;
  // Buffers kept from element to element: a name, an attribute name, a text or attribute value.
  std::wstring m_sNameBuf, m_sAttrNameBuf, m_sTextBuf;
  std::string m_sUTF8Buf, m_sJoinBuf;
  // The term line whose term text is gathered in m_sDirectTerm (null: none). Without the
  // shortcut the text would be the line's only child, a text node that the end processing turns
  // into the "Term" attribute; every line that took the shortcut is in m_DirectLines.
  zcNode* m_pDirectLine = nullptr;
  zcAttribute* m_pDirectAttr = nullptr;
  std::wstring m_sDirectTerm;
  std::vector<zcNode*> m_DirectLines;
  // Set once a "Term" attribute of the file was applied to a node: from then on a line without
  // term text may hold a "Term" value, which the end processing clears.
  bool m_bTermAttributeInFile = false;
};

// The two registrations: "TBXImporter" {0B1FF62C-F1ED-4482-ABAC-5875EB90D4FF} and "TBXImpIATE"
// (a fixed GUID, so documents and lists that name it find it in every run), both flags
// IOFLAG_OPEN | IOFLAG_IMPORT | IOFLAG_CANMERGE, each with the factory and selector given (the
// window layer's, which show the options dialog and the file dialog). SetupSettingsTBX is run on
// `options` when given.
extern const wchar_t* const TBXIMPORTER_GUID;
extern const wchar_t* const TBXIMPORTER_IATE_GUID;
bool Init_TBXImporter(zcIORegistry* registry, zcProperties* options, IO_ALLOCATER factory, IO_ALLOCATER factoryIATE,
                      IO_SELECTDATASOURCE select, IO_SELECTDATASOURCE selectIATE);
void Done_TBXImporter(zcIORegistry* registry);
