/*
 * Reads a TBX terminology file with a streaming XML parser and builds a termbase document while
 * the parse runs. LoadDictionary prepares an empty document and LoadMerge starts the parser, whose
 * callbacks pass the tags to handlers. These share a stack of open nodes, on which an element
 * without a node can stand as null, one current text target and a counter that mutes skipped
 * languages. Term text waits on its line until endDocument completes the "Term" attributes, sets
 * headwords and sorts. Exceptions end a parse early; m_bFatal decides whether what was read is
 * kept.
 */
#include "editor/formats/tbximporter.h"

#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>

#include <algorithm>
#include <cstdio>
#include <new>

#include "Shared/options/options.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/base/memory.h"
#include "quendle/export/xmlexportoptions.h"
#include "quendle/intl/languagedb.h"
#include "quendle/io/exportoptions.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/structurebuild.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/guid.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"
#include "quendle/xml/saxsetup.h"
#include "quendle/xml/translationxml.h"

using namespace xercesc;

const wchar_t* const TBXIMPORTER_GUID = L"{0B1FF62C-F1ED-4482-ABAC-5875EB90D4FF}";
const wchar_t* const TBXIMPORTER_IATE_GUID = L"{5701EA48-5B36-49D7-B95B-6F8A675450CD}";

namespace {

const wchar_t* const kGroup = L"/Importers/TBX";
const wchar_t* const kHeaderLemma = L"_MARTIF HEADER_";
// Where the "term under unknown parent" messages send people with files we cannot read.
const wchar_t* const kSupportAddress = L"support@zedra.example";
// Text colours of the term lines, handed out in the order in which the languages are met.
// TermLineType caps the index at 9, so the tenth language and those after it share the last
// colour.
const wchar_t* const kPalette[10] = {L"963c3c", L"AD4A18", L"AD9410", L"6B6B21", L"425A10",
                                     L"184A18", L"004A4A", L"005263", L"08215A", L"21004A"};
// The default branch of startElement makes no node once this many stand on the stack. It pushes
// null instead, so the end tags still find one stack item each, while the tree under an absurdly
// nested file stops growing deeper there.
constexpr size_t kMaxDepth = 256;

// An orderly stop of the parse from inside a callback.
struct TBXStop {
  // Shown after "Reason: " when the stop keeps what was read. When m_bFatal is set as well,
  // LoadMerge reports the collected parse errors and this text is not used.
  std::wstring reason;
};

std::wstring Wide(const XMLCh* t) { return t ? moUTF16ToWString(std::u16string_view(t)) : std::wstring(); }
// The same into a buffer kept from call to call.
const std::wstring& Wide(const XMLCh* t, std::wstring& buf) {
  // The result is buf itself, so it holds only until the next call with the same buffer. Callers
  // that need two strings at a time use two buffers, as ApplyAttributes does for name and value.
  zAssignUTF16(buf, t ? std::u16string_view(t) : std::u16string_view());
  return buf;
}

// True when the parser's name is the ASCII name `b`, compared as it is, without a conversion.
bool IsName(const XMLCh* x, const char* b) {
  // A name that ends early fails at its closing zero, so nothing is read behind it: "xml:la" stops
  // at the "n" of "xml:lang". The last test rejects names that are longer than b.
  if (!x) return false;
  for (; *b; ++x, ++b)
    if (*x != (XMLCh)(unsigned char)*b) return false;
  return *x == 0;
}

// `b` is an ASCII name: ASCII letters of the parser's name `a` are folded without the locale's
// tables; no conversion.
template <size_t N>
bool NoCaseEquals(std::u16string_view a, const char (&b)[N]) {
  // N counts the closing zero of the literal: "term" has N = 5 and matches only names of four
  // units.
  if (a.size() != N - 1) return false;
  auto fold = [](wchar_t c) -> wchar_t {
    if (c < 0x80) return c >= L'A' && c <= L'Z' ? wchar_t(c + (L'a' - L'A')) : c;
    return (wchar_t)towlower((wint_t)c);
  };
  for (size_t i = 0; i + 1 < N; ++i)
    if (fold((wchar_t)a[i]) != fold((wchar_t)(unsigned char)b[i])) return false;
  return true;
}

const wchar_t* Font() {
  // The style's face; the preview falls back to the system's font where it is missing.
  return L"Arial Unicode MS";
}

template <class F>
void ForEachStyleSet(zcDocument* doc, F&& f) {
  for (unsigned i = 0; i < doc->GetNumStyleSets(); ++i)
    if (zcStyles* s = doc->GetStyleSet(i)) f(s);
}

zcStyleElement* ElementStyle(zcStyles* set, zcElement* e) {
  if (zcStyleElement* s = set->FindElementStyle(e)) return s;
  return static_cast<zcStyleElement*>(set->AddStyle(new zcStyleElement(e)));
}

zcStyleAttribute* AttributeStyle(zcStyles* set, zcElement* e, zcAttribute* a) {
  if (zcStyleAttribute* s = set->FindAttributeStyle(e, a)) return s;
  return static_cast<zcStyleAttribute*>(set->AddStyle(new zcStyleAttribute(e, a)));
}

// A missing element, attribute, order or order item is passed over, so callers may ask for
// attributes such as "id" that the file may not have used.
void HideInOrder(zcDocument* doc, zcElement* e, const wchar_t* attrName) {
  zcAttribute* a = e ? e->FindAttributeByName(attrName) : nullptr;
  if (!a) return;
  ForEachStyleSet(doc, [&](zcStyles* set) {
    zcElementOrderItems* items = set->GetOrder() ? set->GetOrder()->GetOrderElement(e) : nullptr;
    int i = items ? items->FindIndexAttribute((unsigned)a->GetID()) : -1;
    if (i >= 0) items->GetOrderItem((unsigned)i)->SetVisible(false);
  });
}

// Gives a node a value slot for every attribute type its element has (types added after the
// node was made).
void CatchUpSlots(zcNode* node) {
  zcElement* e = node->GetElement();
  // A node made when its type had two attributes, whose type now has four, is given the attributes
  // with index 2 and 3. If a call adds no slot the loop ends, because it would otherwise ask for
  // the same one forever.
  while (e && node->GetNumAttributes() < e->GetNumAttributes()) {
    unsigned before = node->GetNumAttributes();
    node->AttributeAdded(e->GetAttribute(before));
    if (node->GetNumAttributes() == before) break;
  }
}

uint64_t ResidentBytes() {
  zcProcessMemoryInfo info;
  // Zero stands for "not known"; LoadCheck then leaves the size out of the progress text and does
  // not apply the memory limit.
  return info.GetMemUsageInfo() ? info.GetWorkingSetSize() : 0;
}

// Raised for the parse, lowered on every way out.
struct PauseDebugContexts {
  // A counter rather than a flag, so that nested pauses end only with the outermost one.
  PauseDebugContexts() { ++g_uPauseDebugContexts; }
  ~PauseDebugContexts() { --g_uPauseDebugContexts; }
};

}  // namespace

// ---- settings

void SetupSettingsTBX(zcProperties* props) {
  if (!props) return;
  props->AddProperty(zTYPE_INTEGER, kGroup, L"MaxMemoryUsage64bit", L"0",
                     L"[Recommended value: 0] (MB); 0 unlimits. Maximum application memory usage in MB (megabytes) before it "
                     L"stops loading, or zero (0) to unlimit. You are running the 64-bit version of this application. For "
                     L"64-bit versions, you should be able to load very large data files (e.g. 10GB or 20GB files) as long as "
                     L"you have enough system memory");
  props->AddProperty(zTYPE_BOOL, kGroup, L"ReplaceNewlinesWithOurPercentMarkup", L"OFF",
                     L"[Default: OFF] If 'ON', replace newlines with zdTerm and Zedra's own percent-style markup %n (this may "
                     L"help display newlines correctly, but makes loading a tiny bit slower, and is less standard if you want "
                     L"to interchange your data still with other software)");
  props->AddProperty(zTYPE_BOOL, kGroup, L"zdTermStructureConversions", L"ON",
                     L"[Default: ON] If 'OFF', keep the data in its original TBX structure without applying any structural "
                     L"conversions to make it more zdTerm-like. Please note the feature to disable this is not yet available; "
                     L"use 'Help / Check for updates' regularly or check the application changelog for news on the "
                     L"availability of this.");
  props->AddProperty(zTYPE_BOOL, kGroup, L"LoadAllLanguages", L"true",
                     L"If this is on, all languages will loaded. For very large multi-gigabyte databases, such as IATE TBX, it "
                     L"is suggested to select a subset of languages, especially if you run into 'out of memory' issues while "
                     L"loading.");
  props->AddProperty(zTYPE_STRING, kGroup, L"LoadLanguageList", L"",
                     L"If LoadAllLanguages is OFF, comma-separated list of language codes to load, e.g. \"en,es,fr\" or "
                     L"\"de,es\" (without quotes) etc. (if empty, loads everything); the order is not important. en=English "
                     L"de=German es=Spanish etc.; IATE codes are: "
                     L"bg,cs,da,de,el,en,es,et,i,fr,ga,hr,hu,it,lt,lv,mt,nl,pl,pt,ro,sk,sl,v,la,mul");
}

zsTBXImportSettings zReadTBXImportSettings(const zcProperties* props) {
  zsTBXImportSettings s;
  if (!props) return s;
  // The fallbacks repeat the defaults that SetupSettingsTBX registers: newlines kept, all
  // languages, an empty list, and 0 for no memory limit. The two places have to be changed
  // together.
  s.bReplaceNewlines = props->GetBool(kGroup, L"ReplaceNewlinesWithOurPercentMarkup", false);
  s.bLoadAllLanguages = props->GetBool(kGroup, L"LoadAllLanguages", true);
  s.sLanguageList = props->GetString(kGroup, L"LoadLanguageList", L"");
  s.nMaxMemoryUsageMB = props->GetInt(kGroup, L"MaxMemoryUsage64bit", 0);
  return s;
}

// ---- driver

CTBXImporter::CTBXImporter() : CTBXImporter(zReadTBXImportSettings(zGetOptions())) {}

CTBXImporter::CTBXImporter(const zsTBXImportSettings& settings) {
  m_sDocumentType = L"Terminology";
  InitTBXTokens();
  ApplySettings(settings);
}

CTBXImporter::~CTBXImporter() = default;

// Can be applied again, since the old language selection is cleared first. Codes are trimmed and
// empty ones dropped, so "en, fr, " selects "en" and "fr".
void CTBXImporter::ApplySettings(const zsTBXImportSettings& s) {
  moLog("Apply TBX settings");
  m_bReplaceNewlines = s.bReplaceNewlines;
  m_bLoadAllLanguages = s.bLoadAllLanguages;
  m_SelectedLanguages.clear();
  std::vector<std::wstring> parts;
  zStrTokW(s.sLanguageList, parts, L",");
  for (std::wstring code : parts) {
    code = zStrTrimmed(code);
    if (code.empty()) continue;
    moLog(L"TBX:Language selected:%ls", code.c_str());
    m_SelectedLanguages.insert(code);
  }
  // Zero or less means no limit, and 1 to 149 is raised to 150: a setting of -5 becomes 0, 100
  // becomes 150 and 500 stays as it is.
  int64_t limit = s.nMaxMemoryUsageMB < 0 ? 0 : s.nMaxMemoryUsageMB;
  if (limit >= 1 && limit <= 149) {
    moLogVisibleWarning(
        "WARNING: The maximum memory usage is set to less than 150MB, probably no data will load, is this what you "
        "intended? Reasonable limit values are between 500MB and 4000MB for 32-bit version of the software.");
    limit = 150;
  }
  m_nMaxMemoryUsageMB = (uint64_t)limit;
  if (!m_bLoadAllLanguages && m_SelectedLanguages.empty())
    moLogVisibleWarning(
        "WARNING: LoadAllLanguages is off, but the list of languages to load is empty, so no terms will load, is this "
        "what you intended? Enable LoadAllLanguage to load everything, or else enter a comma-separated list of language "
        "codes, e.g. \"en,es,fr,de\" (without quotes)");
}

// Prepares a document that has no dictionary yet: its type if none is set, the empty term
// structure and one default style set if there is none. The dictionary node itself is made later,
// by martif, when the root element is met.
int CTBXImporter::LoadDictionary(int& progress, std::wstring& status) {
  zcDebugInfo scope("TBXLoad");
  if (!m_pDoc) {
    AddLoadErrorW(L"No document to load into");
    return -1;
  }
  if (m_pDoc->GetDictionary()) {
    AddLoadErrorW(L"The document already holds a dictionary; use merge instead");
    return -1;
  }
  {
    zcDocumentWriteLock lock(m_pDoc);
    if (m_pDoc->GetDocumentType().empty()) m_pDoc->CreateDoc(m_sDocumentType);
    m_pDoc->CreateEmptyTermDTD();
    if (m_pDoc->GetNumStyleSets() == 0) {
      auto* defaults = new zcStyles(L"Default");
      m_pDoc->AddStyleSet(defaults);
      zCreateDefaultStyles(m_pDoc, defaults);
    }
  }
  // Tells LoadMerge that the structure has just been made. The block above has already given its
  // write lock back, because LoadMerge takes one of its own.
  m_bLoad = true;
  return LoadMerge(progress, status);
}

// Returns 0 when a termbase was read, whole or in part, and -1 when the file is refused or holds
// none. What the user should know goes into the load errors in both cases, so 0 does not mean that
// there are no messages.
int CTBXImporter::LoadMerge(int& progress, std::wstring& status) {
  zcDebugInfo scope("TBXMerge");
  (void)status;
  progress = 100;
  moLog("TBX:LoadMerge:sizeof(XMLCh)=%d", (int)sizeof(XMLCh));
  if (!m_pDoc) {
    AddLoadErrorW(L"No document to load into");
    return -1;
  }
  // The root handling builds a dictionary of its own: merged into an open one it would replace it.
  if (m_pDoc->GetDictionary()) {
    AddLoadErrorW(L"A TBX file cannot be merged into a document that already holds a dictionary; open it as a document of its own");
    return -1;
  }
  std::vector<std::wstring> errors;
  // The XML library has to be up before the source and the reader are made.
  if (!zEnsureXMLLibrary(&errors)) {
    for (const std::wstring& e : errors) AddLoadErrorW(e.c_str());
    return -1;
  }
  zcDocumentWriteLock lock(m_pDoc);
  if (!m_bLoad && m_pDoc->GetDTD()->GetNumElements() == 0) m_pDoc->CreateEmptyTermDTD();
  bool readFailed = false;
  bool doctype = true;
  // readFailed is handed over by address and looked at again after the parse, since reading goes
  // on while the parser runs.
  std::unique_ptr<InputSource> src = zOpenXMLFileSource(m_sFilename, m_nFileSize, &readFailed, &errors, &doctype);
  if (!src) {
    for (const std::wstring& e : errors) AddLoadErrorW(e.c_str());
    return -1;
  }
  m_sLoadedFrom = m_sFilename;
  m_pDoc->ReserveNodeIDs(zNodeIDsForXMLBytes(m_nFileSize));
  m_LoadTimer.Reset();
  m_LoadTimer.Start();
  // An orderly stop (the user's cancel, the memory limit, a structure the conversion cannot
  // follow) keeps what was read; anything else that ends the parse early refuses the file.
  std::wstring stopReason;
  bool stopped = false;
  {
    PauseDebugContexts pause;
    zcGuardedSAXReader reader(this, &m_aParseErrors, doctype);
    auto fatal = [&](const std::wstring& reason) {
      m_bFatal = true;
      m_aParseErrors.push_back(L"Fatal error while reading: " + reason);
    };
    // The order of the handlers matters: SAXParseException derives from SAXException and
    // std::bad_alloc from std::exception, so the narrower ones have to come first. Running out of
    // memory counts as an orderly stop and keeps the entries read so far; the other parser and
    // library exceptions refuse the file.
    try {
      reader.Get()->parse(*src);
    } catch (const TBXStop& s) {
      // Refuse and fatalError arrive here too. They have set m_bFatal before throwing, and that is
      // tested before `stopped`, so their files are refused all the same.
      stopped = true;
      stopReason = s.reason;
    } catch (const zsXMLExternalEntityRefused&) {
      m_bFatal = true;
    } catch (const SAXParseException& e) {
      fatal(Wide(e.getMessage()));
    } catch (const SAXException& e) {
      fatal(Wide(e.getMessage()));
    } catch (const OutOfMemoryException&) {
      stopped = true;
      stopReason = L"Out of memory";
      AddLoadErrorW(L"ERROR: Loading stopped: out of memory");
    } catch (const XMLException& e) {
      fatal(Wide(e.getMessage()));
    } catch (const std::bad_alloc&) {
      stopped = true;
      stopReason = L"Out of memory";
      AddLoadErrorW(L"ERROR: Loading stopped: out of memory");
    } catch (const std::exception& e) {
      fatal(zFromUTF8(e.what()));
    } catch (...) {
      fatal(L"unknown failure");
    }
  }
  m_LoadTimer.Pause();
  for (const std::wstring& e : m_aParseErrors) AddLoadErrorW(e.c_str());
  m_aParseErrors.clear();
  if (readFailed) AddLoadErrorW((L"Could not read the file " + m_sFilename).c_str());
  if (m_bFatal || readFailed) {
    // What was read is no termbase the file holds: the document is not to be saved either.
    m_bPartial = true;
    src.reset();
    zReleaseFreedMemory();
    AddLoadErrorW(L"The file could not be read whole; the termbase is not opened");
    return -1;
  }
  if (stopped) {
    m_bPartial = true;
    moLog("TBX-IMPORT: EXCEPTION: Took %lld ms [Core excluding end-processing]", (long long)m_LoadTimer.GetTime());
    try {
      // The parser did not get to the end of the document, so the final step is called by hand;
      // without it the entries read would have no headwords. If it had already begun during the
      // parse, m_bEndProcessed makes this call return at once.
      endDocument();
    } catch (...) {
      AddLoadErrorW(L"ERROR: the entries read could not be completed");
    }
    wchar_t head[160];
    swprintf(head, 160, L"Loading stopped before completion after %.2f seconds, %d entries, %d terms",
             m_LoadTimer.GetTime() / 1000.0, m_nEntriesLoaded, m_nTermsLoaded);
    // Shown with the load errors once the load has returned (no box while the document is locked).
    AddLoadErrorW((std::wstring(head) + L"\r\n\r\nReason: " + stopReason).c_str());
  } else {
    moLog("TBX-IMPORT: Took %lld ms [Core load time including end-processing]", (long long)m_LoadTimer.GetTime());
  }
  // A chosen subset of languages counts as partial even after a complete parse, so Save will not
  // write the termbase over its source.
  if (!m_bLoadAllLanguages) m_bPartial = true;
  // Attribute types came with the file: each gets the default style the style sets lack.
  for (unsigned i = 0; i < m_pDoc->GetNumStyleSets(); ++i) zCreateDefaultStyles(m_pDoc, m_pDoc->GetStyleSet(i));
  src.reset();
  zReleaseFreedMemory();
  // A well-formed XML file of another kind gets this far, because only martif creates the
  // dictionary.
  if (!m_pDoc->GetDictionary()) {
    AddLoadErrorW(L"The file holds no TBX termbase (no martif element)");
    return -1;
  }
  return 0;
}

// The first text becomes a load error, the second travels with the exception and ends up behind
// "Reason: ". m_bFatal stays untouched, so the entries read are kept. It may be called only from
// within the parse, where LoadMerge catches the exception.
void CTBXImporter::StopLoad(const std::wstring& loadError, const std::wstring& reason) {
  AddLoadErrorW(loadError.c_str());
  throw TBXStop{reason};
}

void CTBXImporter::LoadCheck() {
  // Most calls end here. If m_nCheckEvery were 1000, the first 1000 elements would only be counted
  // and the 1001st would do the check, after which the count starts again.
  if (++m_nElementCounter <= m_nCheckEvery) return;
  const uint64_t bytes = m_pMemoryInUse ? m_pMemoryInUse() : ResidentBytes();
  const uint64_t mb = bytes >> 20;
  moLog("Mem=%dMB,entries=%d,terms=%d", (int)mb, m_nEntriesLoaded, m_nTermsLoaded);
  if (GetInterfaceProgress()) {
    const double seconds = m_LoadTimer.GetTime() / 1000.0;
    char rate[64] = "";
    // No rate is shown in the first second, when the division would give a meaningless figure.
    if (seconds > 1) snprintf(rate, sizeof rate, " - %.1f entries/sec", m_nEntriesLoaded / seconds);
    char text[256];
    snprintf(text, sizeof text, "Loaded %s entries, %s terms (load time %.2fs%s)", zCommafyIntC((uint64_t)m_nEntriesLoaded).c_str(),
             zCommafyIntC((uint64_t)m_nTermsLoaded).c_str(), seconds, rate);
    std::string t = text;
    if (mb) t += " (memory usage " + std::to_string(mb) + "MB)";
    // A false result means that the user cancelled. This is asked only where a progress display is
    // attached; the memory limit below works without one.
    if (!UpdateProgress(zFromUTF8(t)))
      StopLoad(L"WARNING: Loading stopped before completion due to user cancellation", L"User cancelled");
  }
  if (m_nMaxMemoryUsageMB != 0 && mb != 0 && mb > m_nMaxMemoryUsageMB)
    StopLoad(L"WARNING: Loading stopped before completion due to reaching the selected memory usage limit; we'll load as much "
             L"we can : " +
                 std::to_wstring(m_nEntriesLoaded) + L" entries loaded",
             L"The selected memory usage limit was reached (selecting a subset of desired languages only may help, or "
             L"increasing the configured memory limit may also help, though above +/- 3000MB or so, one may have stability "
             L"issues)");
  m_nElementCounter = 0;
}

// ---- parser errors and guards

void CTBXImporter::warning(const SAXParseException&) {}

// These errors are collected and do not end the parse, so a file with some of them can still load.
// LoadMerge shows them afterwards.
void CTBXImporter::error(const SAXParseException& e) {
  const std::wstring msg = Wide(e.getMessage());
  m_aParseErrors.push_back(L"Error at line " + std::to_wstring(e.getLineNumber()) + L", column " +
                           std::to_wstring(e.getColumnNumber()) + L": " + msg);
  // The scanner only reports a passed expansion limit and would go on expanding.
  if (msg.find(L"entity expansions") != std::wstring::npos) Refuse(L"Fatal error: too many entity expansions, the file is refused");
}

// The exception ends the parse and m_bFatal makes LoadMerge refuse the file. The position is
// written down here because the exception carries only the parser's message.
void CTBXImporter::fatalError(const SAXParseException& e) {
  const std::wstring msg = Wide(e.getMessage());
  m_aParseErrors.push_back(L"Fatal error in file " + m_sFilename + L" at line " + std::to_wstring(e.getLineNumber()) +
                           L", column " + std::to_wstring(e.getColumnNumber()) + L": " + msg);
  if (std::wstring note = zXMLUndeclaredEntityNote(msg); !note.empty()) m_aParseErrors.push_back(note);
  m_bFatal = true;
  throw TBXStop{msg};
}

// The counterpart of StopLoad for files that must not be opened at all: the message joins the
// parse errors and m_bFatal discards what was read.
void CTBXImporter::Refuse(const std::wstring& message) {
  m_aParseErrors.push_back(message);
  m_bFatal = true;
  throw TBXStop{message};
}

void CTBXImporter::startEntity(const XMLCh* const) {
  // Counts the entities started in the whole parse, not how deeply they are nested, so many small
  // expansions side by side reach the limit as well.
  if (++m_nExpansions > ZD_XML_ENTITY_EXPANSION_LIMIT) Refuse(L"Fatal error: too many entity expansions, the file is refused");
}

// ---- dispatch

void CTBXImporter::startElement(const XMLCh* const, const XMLCh* const localname, const XMLCh* const,
                                const Attributes& attrs) {
  // Runs before the other tests, so that cancelling and the memory limit also work during long
  // stretches of skipped languages.
  LoadCheck();
  // A tag ends the run of text: white space held back until now was layout and is dropped.
  EndTextRun();
  if (!localname || m_bStop) return;
  const std::u16string_view name(localname);
  // The most frequent elements are compared directly, before the general token lookup, and without
  // regard to case.
  if (NoCaseEquals(name, "langset")) {
    langSet(attrs);
    return;
  }
  if (m_nSkipLanguage) return;
  if (!name.empty() && (name[0] == u't' || name[0] == u'T')) {
    if (NoCaseEquals(name, "term")) {
      term(attrs);
      return;
    }
    // A tig makes no node and leaves the stack alone, so what it contains is attached to the term
    // line itself. An ntig, in contrast, gets a node of its own.
    if (NoCaseEquals(name, "tig")) return;
    if (NoCaseEquals(name, "termEntry")) {
      termEntry(attrs);
      return;
    }
  }
  switch (GetTokenFromInputString(name)) {
    case TBX_MARTIF: martif(attrs); break;
    case TBX_MARTIFHEADER: martifHeader(attrs); break;
    case TBX_BODY:
    case TBX_BACK:
    case TBX_TERMGRP:
      // No node: the children belong to the node above. Its own text has no place.
      m_pTextNode = nullptr;
      break;
    case TBX_AUXINFO: aux(attrs); break;
    case TBX_NTIG: ntig(attrs); break;
    default: {
      zcNode* node =
          m_CurrentParentStack.size() < kMaxDepth ? AddElementNode(Wide(localname, m_sNameBuf), attrs, 0) : nullptr;
      // An element without a node is a null text target: its text is dropped, never given to another node.
      if (!node) m_pTextNode = nullptr;
      // Pushed even when it is null, because endElement pops one item for each element that comes
      // this way.
      m_CurrentParentStack.push_back(node);
      break;
    }
  }
}

void CTBXImporter::endElement(const XMLCh* const, const XMLCh* const localname, const XMLCh* const) {
  EndTextRun();
  if (!localname || m_bStop) return;
  const std::u16string_view name(localname);
  // An end tag leaves no text target. Text that follows has nowhere to go until a start tag sets a
  // target again.
  auto popName = [&] { m_pTextNode = nullptr; };
  // Has to come before the test for skipping: langSetEnd is what clears m_nSkipLanguage, and
  // behind that test it would never be reached.
  if (NoCaseEquals(name, "langset")) {
    langSetEnd();
    popName();
    return;
  }
  if (m_nSkipLanguage) return;
  if (!name.empty() && (name[0] == u't' || name[0] == u'T') &&
      (NoCaseEquals(name, "term") || NoCaseEquals(name, "tig") || NoCaseEquals(name, "termEntry"))) {
    if (NoCaseEquals(name, "term")) termEnd();
    else if (NoCaseEquals(name, "termEntry")) termEntryEnd();
    popName();
    return;
  }
  switch (GetTokenFromInputString(name)) {
    case TBX_MARTIF: martifEnd(); break;
    case TBX_MARTIFHEADER: martifHeaderEnd(); break;
    case TBX_BODY:
    case TBX_BACK:
    case TBX_TERMGRP: break;
    case TBX_AUXINFO: auxEnd(); break;
    case TBX_NTIG: ntigEnd(); break;
    default: {
      if (m_CurrentParentStack.empty()) break;
      // The type is styled together with its parent's type, which is the item below on the stack.
      // That item can be missing or null, and then the type is styled without a parent.
      zcNode* top = m_CurrentParentStack.back();
      if (top && m_CurrentParentStack.size() > 1) {
        zcNode* below = m_CurrentParentStack[m_CurrentParentStack.size() - 2];
        CreateDefaultStyle(top->GetElement(), below ? below->GetElement() : nullptr);
      } else if (top) {
        CreateDefaultStyle(top->GetElement(), nullptr);
      }
      m_CurrentParentStack.pop_back();
      break;
    }
  }
  popName();
}

void CTBXImporter::characters(const XMLCh* const chars, const XMLSize_t length) {
  // The count covers all text delivered, white space and skipped languages included. A file of
  // 1,000,000 bytes may deliver 20,065,536 units, twenty times its size plus 65,536. This catches
  // a few huge entities, which the number of expansions alone would let pass.
  m_nDelivered += length;
  if (m_nDelivered > (uint64_t)m_nFileSize * 20 + (1u << 16))
    Refuse(L"Fatal error: the text expands far beyond the file's size (entity expansion), the file is refused");
  // Text between two tags made only of white space is layout. The parser hands text over in
  // pieces (a character reference starts one), so a piece of white space alone is held until the
  // text around it shows whether it is layout.
  const std::u16string_view piece(chars, length);
  if (!m_bRunHasText) {
    if (piece.find_first_not_of(u" \t\n\r") == std::u16string_view::npos) {
      m_sBlankRun += piece;
      return;
    }
    // From here to the next tag, pieces of white space are real text too. If " " came first and
    // "A" follows, the two go on together as " A", so the leading blank is not lost.
    m_bRunHasText = true;
    if (!m_sBlankRun.empty()) {
      m_sBlankRun += piece;
      AddText(m_sBlankRun);
      m_sBlankRun.clear();
      return;
    }
  }
  AddText(piece);
}

void CTBXImporter::EndTextRun() {
  m_bRunHasText = false;
  m_sBlankRun.clear();
}

// Text ends up in one of two places. The first text of an empty term line is gathered in
// m_sDirectTerm and later written straight to its "Term" attribute, which saves a text node per
// term. Other text becomes a text node, and endDocument moves those of term lines into the
// attribute. Without a target, or where the type takes no text, it is dropped.
void CTBXImporter::AddText(std::u16string_view units) {
  if (m_nSkipLanguage || !m_pTextNode || units.empty()) return;
  zcElement* e = m_pTextNode->GetElement();
  if (!e || !e->AllowsPCDATA()) return;
  // A term line of the entry that holds nothing yet takes its text as its term directly. Text
  // nodes carry no order rank, so the children added to the line meanwhile are placed as they
  // would be after the text node; only more text after them needs the node.
  if (m_pTextNode == m_pDirectLine && m_pDirectLine->GetNumChildren() > 0) {
    MaterialiseDirectTerm();
  } else if (m_pTextNode != m_pDirectLine && m_pTextNode == m_pLanguageNode && m_pEntryNode &&
             m_pTextNode->GetParent() == m_pEntryNode && m_pTextNode->GetNumChildren() == 0) {
    if (zcAttribute* term = e->FindAttributeByName(L"Term")) {
      // Only one line at a time can be waiting with a direct term, so the previous one is finished
      // before this one takes over the buffer.
      FlushDirectTerm();
      m_pDirectLine = m_pTextNode;
      m_pDirectAttr = term;
      m_sDirectTerm.clear();
      m_DirectLines.push_back(m_pDirectLine);
    }
  }
  if (m_pTextNode == m_pDirectLine) {
    // Room is made for one wide character per unit, which is the most there can be, and then cut
    // to the number really written. Where wchar_t has 32 bits, a surrogate pair takes two units
    // but makes one character.
    const size_t from = m_sDirectTerm.size();
    m_sDirectTerm.resize(from + units.size());
    m_sDirectTerm.resize(from + zUTF16ToWide(units, m_sDirectTerm.data() + from));
    // Starts at `from`, as earlier pieces have been converted already. "a" and "b" with a newline
    // between them become "a%nb", and i += 2 steps over the two characters just put in.
    if (m_bReplaceNewlines)
      for (size_t i = from; (i = m_sDirectTerm.find(L'\n', i)) != std::wstring::npos; i += 2)
        m_sDirectTerm.replace(i, 1, L"%n");
    return;
  }
  std::string& t = m_sUTF8Buf;
  zUTF16ToUTF8(units, t);
  if (m_bReplaceNewlines)
    for (size_t i = 0; (i = t.find('\n', i)) != std::string::npos; i += 2) t.replace(i, 1, "%n");
  int n = m_pTextNode->GetNumChildren();
  zcNode* last = n ? m_pTextNode->GetChild(n - 1) : nullptr;
  // Further pieces are joined to the text node that is already last. endDocument takes a single
  // text node from each line as its term, so a term split over two nodes would lose a part.
  if (last && last->GetClassType() == NODE_TEXTNODE) {
    auto* tn = static_cast<zcText*>(last);
    m_sJoinBuf.assign(tn->GetUTF8());
    m_sJoinBuf += t;
    tn->SetUTF8(m_sJoinBuf);
  } else if (zcText* tn = zNewTextNodeUTF8(t)) {
    m_pTextNode->AddChildLast(tn);
  }
}

// Takes back the shortcut: the waiting text becomes an ordinary text node. It goes in at index 0
// because it came before the children the line has been given since.
void CTBXImporter::MaterialiseDirectTerm() {
  zcNode* line = m_pDirectLine;
  if (!line) return;
  m_pDirectLine = nullptr;
  // The line no longer counts as one that took its term directly, so endDocument will look for its
  // text node. It can only be the last in the list, as only the latest direct line is ever
  // waiting.
  if (!m_DirectLines.empty() && m_DirectLines.back() == line) m_DirectLines.pop_back();
  if (zcText* tn = m_pDoc->AllocateTextNodeWithValue(m_sDirectTerm)) line->InsertChild(0, tn);
}

// Finishes the waiting term. It is called when another line begins to take text and once more from
// endDocument, which catches the last line of the file.
void CTBXImporter::FlushDirectTerm() {
  zcNode* line = m_pDirectLine;
  if (!line) return;
  // A line still open could yet be copied or given attributes as it stands: it keeps the node.
  if (std::find(m_CurrentParentStack.begin(), m_CurrentParentStack.end(), line) != m_CurrentParentStack.end()) {
    MaterialiseDirectTerm();
    return;
  }
  m_pDirectLine = nullptr;
  // The type may have been given more attributes after this line was made, so the slots are
  // completed before the value is set.
  CatchUpSlots(line);
  line->SetAttributeDisplayByString(m_pDirectAttr, m_sDirectTerm.c_str(), true, L",");
}

// ---- building

zcNode* CTBXImporter::AddElementNode(const std::wstring& name, const Attributes& attrs, unsigned elementID) {
  // A null parent gives a null node, so everything nested in an element without a node is left out
  // with it.
  if (m_CurrentParentStack.empty() || !m_CurrentParentStack.back()) return nullptr;
  zcNode* parent = m_CurrentParentStack.back();
  zcDTD* dtd = m_pDoc->GetDTD();
  // Types not known yet are made from the file's names. With an elementID, the type found by name
  // and the type of the node can differ: martifHeader passes the name of the header type and the
  // ID of the entry type, so the node is an entry, while the header type is what the structure
  // below records.
  zcElement* type = dtd->FindElementByName(name.c_str());
  if (!type) {
    if (elementID) type = dtd->GetElementByID(elementID);
    else type = AddElement(m_pDoc, name.c_str(), NODE_NODE, (int)dtd->AssignTypeID(), ELEMENTFLAG_PCDATA, true);
    // The memory of styled pairs is emptied whenever the structure grows, so that
    // CreateDefaultStyle looks at the types again.
    m_StyledTypes.clear();
    if (!type) return nullptr;  // a name the structure cannot carry
    type->SetAllowPCDATA(true);
  }
  // A file's element named like one of the termbase's own types (the entry, the section) is no
  // ordinary node.
  if (!elementID && type->GetClass() != NODE_NODE) return nullptr;
  zcNode* node = elementID ? m_pDoc->AllocateElementByID(elementID, true, true) : m_pDoc->AllocateElement(type, true, true);
  if (!node) return nullptr;
  if (elementID == ELEMID_ENTRY) parent->AddChildLast(node);
  else parent->AddChildOrdered(node);
  // The structure follows the file: a type met for the first time under this parent's type becomes
  // an allowed child, zero or more times.
  if (zcElement* pe = parent->GetElement(); pe && !pe->FindChildByID(type->GetID())) {
    pe->AddChildElement(type, CHILD_ZEROORMORE, 0);
    m_StyledTypes.clear();
  }
  ApplyAttributes(node, attrs);
  m_pTextNode = node;
  return node;
}

void CTBXImporter::ApplyAttributes(zcNode* node, const Attributes& attrs) {
  zcElement* e = node ? node->GetElement() : nullptr;
  if (!e) return;
  for (XMLSize_t i = 0; i < attrs.getLength(); ++i) {
    // The name stays in its own buffer while the value is converted into m_sTextBuf below; with
    // one buffer for both, the name would be overwritten.
    const std::wstring& name = Wide(attrs.getLocalName(i), m_sAttrNameBuf);
    if (name.empty()) continue;
    zcAttribute* a = e->FindAttributeByName(name.c_str());
    if (!a) {
      const std::wstring typeText = Wide(attrs.getType(i));
      // The two named kinds are kept, and other declared types, such as ID or NMTOKEN, become
      // plain text attributes.
      zeType type = typeText == L"NDATA" ? ATTR_NDATA : typeText == L"LUASCRIPT" ? ATTR_LUASCRIPT : ATTR_CDATA;
      moID id = m_pDoc->GetDTD()->AssignTypeID();
      while (e->FindAttributeByID(id)) id = m_pDoc->GetDTD()->AssignTypeID();
      a = AddElementAttribute(m_pDoc, e, name.c_str(), type, ATTRDEF_IMPLIED, nullptr, (int)id, 0, true, true);
      m_StyledTypes.clear();
      if (!a) continue;
    }
    // Once the file brings a "Term" attribute of its own, a filled one no longer proves that the
    // importer put it there. endDocument then has to consult the list of direct lines.
    if (name == L"Term") m_bTermAttributeInFile = true;
    // A type just added has no slot in this node yet, nor may earlier additions made through other
    // nodes of the same type.
    CatchUpSlots(node);
    node->SetAttributeDisplayByString(a, Wide(attrs.getValue(i), m_sTextBuf).c_str(), true, L",");
  }
}

void CTBXImporter::CreateDefaultStyle(zcElement* type, zcElement* parent) {
  // Each pair of type and parent type is handled once until m_StyledTypes is cleared; the failed
  // insert is the quick way out for the many repeats.
  if (!type || !m_StyledTypes.insert({type, parent}).second) return;
  HideInOrder(m_pDoc, type, L"id");
  zcLanguage* first = m_pDoc->GetDictionary() && m_pDoc->GetDictionary()->GetNumLanguages() > 0
                          ? m_pDoc->GetDictionary()->GetLanguage(0)
                          : nullptr;
  ForEachStyleSet(m_pDoc, [&](zcStyles* set) {
    zcOrder* order = set->GetOrder();
    // Children of the section are not entered into its order; under other parents a type missing
    // from the order is appended.
    if (order && parent && !(first && parent == first->GetElement())) {
      zcElementOrderItems* items = order->GetOrderElement(parent);
      if (!items || items->FindIndexElement((unsigned)type->GetID()) < 0) order->AddElementOrderChild(parent, type, true);
    }
    for (unsigned i = 0; i < type->GetNumAttributes(); ++i)
      if (zcStyleAttribute* s = set->FindAttributeStyle(type, type->GetAttribute(i))) s->SetAfterI(L" ");
    zcStyleElement* es = ElementStyle(set, type);
    es->SetAfterI(L"%n");
    es->SetBetween(L" ");
  });
}

void CTBXImporter::martif(const Attributes& attrs) {
  m_StyledTypes.clear();
  zcDTD* dtd = m_pDoc->GetDTD();
  if (m_pDoc->GetDictionary()) return;  // a second root element: one termbase per file
  zcElement* dict = dtd->GetElementByID(ELEMID_DICTIONARY);
  zcElement* section = dtd->GetElementByID(ELEMID_SECTION);
  zcElement* entry = dtd->GetElementByID(ELEMID_ENTRY);
  // On this return m_pCurrentlanguage stays null. martifHeader, termEntry and endDocument test it
  // and do nothing, and LoadMerge then finds no dictionary and fails.
  if (!dict || !section || !entry) {
    AddLoadErrorW(L"Fatal internal error, the termbase structure is missing");
    return;
  }
  dict->SetName(L"Termbase");
  section->SetName(L"Section");
  entry->SetName(L"Entry");
  entry->SetAllowPCDATA(true);
  zcElement* header = dtd->FindElementByName(L"martifHeader");
  if (!header) header = AddElement(m_pDoc, L"martifHeader", NODE_NODE, (int)dtd->AssignTypeID(), ELEMENTFLAG_PCDATA, true);
  if (header && !section->FindChildByID(header->GetID())) section->AddChildElement(header, CHILD_ZEROORONE, 0);
  ForEachStyleSet(m_pDoc, [&](zcStyles* set) {
    if (zcOrder* order = set->GetOrder()) order->AddElementOrderPCDATA(entry, true);
    zcStyleElement* s = ElementStyle(set, entry);
    s->SetBeforeI(L"%n");
    s->bParagraph = true;
    s->fIndentNested = s->fIndent = s->fIndentL = s->fIndentR = 0;
    s->SetFont(Font());
    s->SetColourB(L"ffffff");
    s->SetColourF(L"000000");
    s->fSize = 10;
    s->nB = s->nI = s->nU = 0;
    s->SetBetween(L"");
  });
  HideInOrder(m_pDoc, entry, L"LemmaSign");
  auto* d = static_cast<zcDictionary*>(m_pDoc->AllocateElementByID(ELEMID_DICTIONARY, true, true));
  if (!d) {
    AddLoadErrorW(L"Fatal internal error, no termbase node could be made");
    return;
  }
  m_pDoc->SetupDefaultSorting();
  m_pDoc->SetDictionary(d);
  d->SetDoc(m_pDoc);
  std::wstring lang;
  // Compared by its qualified name, with the prefix. A root without the attribute leaves the
  // language empty, and the section is made all the same. It is the only section: the header and
  // the entries of the file go into it.
  for (XMLSize_t i = 0; i < attrs.getLength(); ++i)
    if (Wide(attrs.getQName(i)) == L"xml:lang") lang = Wide(attrs.getValue(i));
  m_pCurrentlanguage = d->AddLanguage(lang, 0);
  if (!m_pCurrentlanguage) {
    AddLoadErrorW(L"Fatal internal error, no section could be added");
    return;
  }
  zcAttribute* a = section->FindAttributeByName(L"xml:lang");
  if (!a) {
    moID id = dtd->AssignTypeID();
    while (section->FindAttributeByID(id)) id = dtd->AssignTypeID();
    a = AddElementAttribute(m_pDoc, section, L"xml:lang", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, (int)id, 0, true, true);
  }
  if (a) {
    // The section was made before the attribute type may have been added, so it needs the slot
    // first.
    CatchUpSlots(m_pCurrentlanguage);
    m_pCurrentlanguage->SetAttributeS(a, lang.c_str());
  }
  m_pTextNode = nullptr;  // a section takes no text
  m_pEntryNode = nullptr;
}

void CTBXImporter::martifHeader(const Attributes& attrs) {
  if (!m_pCurrentlanguage) return;
  m_bInHeader = true;
  // Two items are pushed, the section as parent and then the header's node, and martifHeaderEnd
  // takes both off again. The header becomes an entry with a fixed headword, and the elements
  // inside it become that entry's children.
  m_CurrentParentStack.push_back(m_pCurrentlanguage);
  zcNode* node = AddElementNode(L"martifHeader", attrs, ELEMID_ENTRY);
  m_CurrentParentStack.push_back(node);
  if (node && node->IsKindOfClass(NODE_ENTRY)) static_cast<zcEntry*>(node)->SetLemmaSign(kHeaderLemma);
}

void CTBXImporter::martifHeaderEnd() {
  if (m_CurrentParentStack.empty()) return;
  zcNode* top = m_CurrentParentStack.back();
  m_CurrentParentStack.pop_back();
  // The header's node is an entry, so the type styled here is the entry type.
  zcElement* type = top ? top->GetElement() : nullptr;
  zcNode* below = m_CurrentParentStack.empty() ? nullptr : m_CurrentParentStack.back();
  CreateDefaultStyle(type, below ? below->GetElement() : nullptr);
  m_StyledTypes.clear();
  if (type)
    ForEachStyleSet(m_pDoc, [&](zcStyles* set) {
      zcStyleElement* s = ElementStyle(set, type);
      s->SetFont(Font());
      s->fSize = 10;
      s->SetColourF(L"000000");
      s->SetColourB(L"ffffff");
      s->SetBetween(L"");
    });
  if (!m_CurrentParentStack.empty()) m_CurrentParentStack.pop_back();
  m_bInHeader = false;
}

void CTBXImporter::termEntry(const Attributes& attrs) {
  if (!m_pCurrentlanguage) return;
  if (!m_pEntryElement) m_pEntryElement = m_pDoc->GetDTD()->GetElementByID(ELEMID_ENTRY);
  m_pEntryNode = m_pDoc->AllocateElement(m_pEntryElement, true, true);
  if (!m_pEntryNode) return;
  // Appended in file order without sorting; endDocument sorts once, when the headwords are known.
  m_pCurrentlanguage->AddChildLast(m_pEntryNode);
  ApplyAttributes(m_pEntryNode, attrs);
  ++m_nEntriesLoaded;
  m_pTextNode = m_pEntryNode;
  // No term line is open in a new entry. m_pLanguageElement is left alone, so a term standing
  // directly in the entry takes the language met last.
  m_pLanguageNode = nullptr;
  m_CurrentParentStack.push_back(m_pEntryNode);
}

void CTBXImporter::termEntryEnd() {
  if (!m_CurrentParentStack.empty()) m_CurrentParentStack.pop_back();
  m_pEntryNode = nullptr;
  m_pLanguageNode = nullptr;
}

// Gives the element type that stands for a language; term lines are its nodes. The answer is kept
// per code, null included, so a refused code is reported once and its later language sets are
// skipped without a further message.
zcElement* CTBXImporter::TermLineType(const std::wstring& code) {
  if (auto it = m_LanguageElements.find(code); it != m_LanguageElements.end()) return it->second;
  zcDTD* dtd = m_pDoc->GetDTD();
  zcElement* type = dtd->FindElementByName(code.c_str());
  // A type of that name is taken only if it can serve as a term line. If the file has used an
  // element "hi" without a "Term" attribute, the language code "hi" finds that type and is
  // refused.
  if (type && (type->GetClass() != NODE_NODE || !type->FindAttributeByName(L"Term"))) {
    AddLoadErrorW((L"The language code '" + code + L"' names another element type; its terms are not loaded").c_str());
    m_LanguageElements[code] = nullptr;
    return nullptr;
  }
  if (!type) {
    m_StyledTypes.clear();
    type = AddElement(m_pDoc, code.c_str(), NODE_NODE, (int)dtd->AssignTypeID(), ELEMENTFLAG_PCDATA, true);
    if (!type) {
      AddLoadErrorW((L"The language code '" + code + L"' cannot name a term line; its terms are not loaded").c_str());
      m_LanguageElements[code] = nullptr;
      return nullptr;
    }
    moID termID = dtd->AssignTypeID();
    // The direction belongs to the attribute type, so terms of right-to-left languages are marked
    // without a flag on each node.
    zcAttribute* termAttr = AddElementAttribute(m_pDoc, type, L"Term", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, (int)termID,
                                                zIsRightToLeftLanguage(code) ? ATTRFLAG_RTL : 0, true, true);
    moID langID = dtd->AssignTypeID();
    zcAttribute* langAttr = AddElementAttribute(m_pDoc, type, L"xml:lang", ATTR_CDATA, ATTRDEF_FIXED, code.c_str(),
                                                (int)langID, 0, true, true);
    if (langAttr)
      zAddStyleAttribute(m_pDoc, type, langAttr, L"", 7, -1, -1, -1, -1, -1, L"[", L"]", L"", L"", L"", L"", L"", L"", L"");
    HideInOrder(m_pDoc, type, L"xml:lang");
    size_t colour = 0;
    // The number of languages listed so far picks the colour: the first finds an empty list and
    // gets kPalette[0], the fourth gets kPalette[3]. It is read before this type is added to the
    // list.
    if (zcSpecialType* special = m_pDoc->FindSpecial(SPECIAL_TERM_TERM, true)) {
      colour = std::min<size_t>(special->aDesc.size(), 9);
      if (termAttr) special->aDesc.emplace_back(type->GetID(), termAttr->GetID());
    }
    // The termbase's languages, in the order they were met (the language matcher reads them).
    if (zcSpecialType* languages = m_pDoc->FindSpecial(SPECIAL_TERM_LANGUAGE, true))
      languages->aDesc.emplace_back(type->GetID(), 0);
    zcElement* entryType = m_pEntryNode ? m_pEntryNode->GetElement() : dtd->GetElementByID(ELEMID_ENTRY);
    ForEachStyleSet(m_pDoc, [&](zcStyles* set) {
      if (zcOrder* order = set->GetOrder()) {
        order->AddElementOrderPCDATA(type, true);
        if (entryType) order->AddElementOrderChild(entryType, type, true);
      }
      zcStyleElement* s = ElementStyle(set, type);
      s->bParagraph = true;
      s->fIndent = -10;
      s->fIndentL = 10;
      s->SetFont(Font());
      s->SetColourB(L"FFFFFF");
      s->SetColourF(kPalette[colour]);
      s->fSize = 10;
      s->nB = s->nI = s->nU = 0;
      s->SetBetween(L"");
      if (termAttr) {
        zcStyleAttribute* ts = AttributeStyle(set, type, termAttr);
        ts->SetAfterI(L"%n");
        ts->nB = 1;
        ts->fSize = 15;
      }
    });
    if (entryType && !entryType->FindChildByID(type->GetID())) entryType->AddChildElement(type, CHILD_ZEROORMORE, 0);
  }
  m_LanguageElements[code] = type;
  return type;
}

zcNode* CTBXImporter::NewTermLine() {
  return m_pLanguageElement ? m_pDoc->AllocateElement(m_pLanguageElement, true, true) : nullptr;
}

void CTBXImporter::langSet(const Attributes& attrs) {
  for (XMLSize_t i = 0; i < attrs.getLength(); ++i) {
    if (!IsName(attrs.getQName(i), "xml:lang")) continue;
    const std::wstring& code = Wide(attrs.getValue(i), m_sAttrNameBuf);
    // Tested before TermLineType is called, so languages that were not selected leave no type,
    // style or list item in the termbase.
    if (!m_bLoadAllLanguages && !m_SelectedLanguages.count(code)) {
      ++m_nSkipLanguage;
      return;
    }
    m_pLanguageElement = TermLineType(code);
  }
  zcNode* parent = m_CurrentParentStack.empty() ? nullptr : m_CurrentParentStack.back();
  // A language set with no language, one whose code names no term line, or one outside an
  // entry is passed over whole.
  if (!m_pLanguageElement || !parent || !m_pEntryNode) {
    ++m_nSkipLanguage;
    return;
  }
  ++m_nTermsLoaded;
  // Tells term() that this line was made for the language set's first term, which therefore needs
  // no split.
  m_bFreshLanguageNode = true;
  m_pLanguageNode = NewTermLine();
  if (!m_pLanguageNode) {
    ++m_nSkipLanguage;
    return;
  }
  parent->AddChildOrdered(m_pLanguageNode);
  m_pTextNode = m_pLanguageNode;
  m_CurrentParentStack.push_back(m_pLanguageNode);
}

void CTBXImporter::langSetEnd() {
  // A skipped language set has pushed nothing, so there is nothing to pop.
  if (m_nSkipLanguage) {
    m_nSkipLanguage = 0;
    return;
  }
  if (!m_CurrentParentStack.empty()) m_CurrentParentStack.pop_back();
  m_pLanguageNode = nullptr;
}

void CTBXImporter::SplitTerm() {
  // 1. Everything open, top first; the last tig or ntig met (nearest to the entry) and its parent.
  std::vector<zcNode*> temp;
  zcNode* tig = nullptr;
  zcNode* tigParent = nullptr;
  while (!m_CurrentParentStack.empty()) {
    zcNode* n = m_CurrentParentStack.back();
    m_CurrentParentStack.pop_back();
    if (n && n->GetElement()) {
      const std::wstring en = n->GetElement()->GetName();
      if (en == L"ntig" || en == L"tig") {
        tig = n;
        tigParent = m_CurrentParentStack.empty() ? nullptr : m_CurrentParentStack.back();
      }
    }
    temp.push_back(n);
  }
  // 2. Back up to the entry, the entry included.
  while (!temp.empty()) {
    zcNode* n = temp.back();
    temp.pop_back();
    m_CurrentParentStack.push_back(n);
    if (n == m_pEntryNode) break;
  }
  // 3. A term line that holds something already gets a sibling for this term.
  if (m_pLanguageNode && (m_pLanguageNode->GetNumChildren() > 0 || m_pLanguageNode == m_pDirectLine) && m_pEntryNode) {
    zcNode* fresh = NewTermLine();
    if (fresh) {
      zcNode* old = m_pLanguageNode;
      m_pEntryNode->AddChildLast(fresh);
      m_pLanguageNode = fresh;
      m_CurrentParentStack.push_back(fresh);
      // The old line must not come back onto the stack, or what follows would be attached to it.
      temp.erase(std::remove(temp.begin(), temp.end(), old), temp.end());
    }
  }
  // 4. The tig moves to the new term line.
  bool tigPlaced = false;
  if (tig && tigParent) tigParent->RemoveChild(tig);
  // 5. Nearest to the entry first.
  bool afterTig = false;
  while (!temp.empty()) {
    zcNode* n = temp.back();
    temp.pop_back();
    zcNode* top = m_CurrentParentStack.empty() ? nullptr : m_CurrentParentStack.back();
    if (n == tig && tig) {
      if (top && tigParent) {
        top->AddChildOrdered(tig);
        tigPlaced = true;
      }
      m_CurrentParentStack.push_back(tig);
      afterTig = true;
    } else if (afterTig || !tig || !n || !top) {
      m_CurrentParentStack.push_back(n);
    } else {
      // A wrapper between the entry and the tig is made again under the new term line.
      zcNode* copy = n->GetElement() ? m_pDoc->AllocateElement(n->GetElement(), true, true) : nullptr;
      if (copy) {
        // Text values are copied through their display form and NDATA values as numbers. The
        // original wrapper stays under the old line with what it already holds.
        for (unsigned i = 0; i < n->GetNumAttributes() && i < copy->GetNumAttributes(); ++i) {
          zcAttribute* a = n->GetAttributeDescriptor((int)i);
          if (!a) continue;
          if (a->GetType() == ATTR_CDATA) copy->SetAttributeDisplayByString(a, n->GetAttributeDisplayAsString(a, L",").c_str(), true, L",");
          else if (a->GetType() == ATTR_NDATA) copy->SetAttributeI(a, n->GetAttributeI(a));
        }
        top->AddChildLast(copy);
      }
      m_CurrentParentStack.push_back(copy);
    }
  }
  // 6. A tig that found no place goes.
  if (tig && tigParent && !tigPlaced) {
    if (tig == m_pDirectLine) MaterialiseDirectTerm();  // a language code may name a line type "tig"
    m_pDoc->DeleteTreeFromMem(tig);
  }
}

// Finds the line for a term in one of three ways. With no line open it makes one, which termEnd
// will close. The first term of a language set uses the line langSet has made. Later terms go
// through SplitTerm. The term element gets no node: its attributes and its text go to the line.
void CTBXImporter::term(const Attributes& attrs) {
  m_bTermOwnsLanguageNode = false;
  if (!m_pLanguageNode) {
    // With no language met so far, or outside an entry, there is no line type to use. The parse
    // stops, but what was read before is kept.
    if (!m_pLanguageElement || !m_pEntryNode) {
      const std::wstring address = kSupportAddress;
      AddLoadErrorW((L"ERROR: Encountered a 'term' element under unknown parent - if you're unable to import your data, "
                     L"please send a copy or a sample to " +
                     address + L" for assistance.")
                        .c_str());
      throw TBXStop{L"Unknown term element parent. (If you're unsuccessful in importing this data, please send a copy or a "
                    L"sample to " +
                    address + L" for assistance.)"};
    }
    m_pLanguageNode = NewTermLine();
    if (!m_pLanguageNode) return;
    m_pEntryNode->AddChildOrdered(m_pLanguageNode);
    m_CurrentParentStack.push_back(m_pLanguageNode);
    m_bTermOwnsLanguageNode = true;
  } else if (m_bFreshLanguageNode) {
    m_bFreshLanguageNode = false;
  } else {
    SplitTerm();
  }
  ApplyAttributes(m_pLanguageNode, attrs);
  HideInOrder(m_pDoc, m_pLanguageNode->GetElement(), L"id");
  m_pTextNode = m_pLanguageNode;
}

void CTBXImporter::termEnd() {
  // Pops only what term() pushed itself. A line made by langSet stays open for the elements after
  // the term, and langSetEnd removes it.
  if (m_bTermOwnsLanguageNode && !m_CurrentParentStack.empty()) {
    m_CurrentParentStack.pop_back();
    m_pLanguageNode = nullptr;
  }
  m_bTermOwnsLanguageNode = false;
}

// A null from AddElementNode is pushed as well, so that ntigEnd has its item to pop.
void CTBXImporter::ntig(const Attributes& attrs) { m_CurrentParentStack.push_back(AddElementNode(L"ntig", attrs, 0)); }

void CTBXImporter::ntigEnd() {
  if (m_CurrentParentStack.empty()) return;
  zcNode* top = m_CurrentParentStack.back();
  m_CurrentParentStack.pop_back();
  zcNode* below = m_CurrentParentStack.empty() ? nullptr : m_CurrentParentStack.back();
  CreateDefaultStyle(top ? top->GetElement() : nullptr, below ? below->GetElement() : nullptr);
}

void CTBXImporter::aux(const Attributes& attrs) { m_CurrentParentStack.push_back(AddElementNode(L"auxInfo", attrs, 0)); }

void CTBXImporter::auxEnd() {
  if (!m_CurrentParentStack.empty()) m_CurrentParentStack.pop_back();
}

void CTBXImporter::martifEnd() {
  // From now on startElement and endElement return early, so anything behind the root's end adds
  // nothing.
  m_bStop = true;
  zcDTD* dtd = m_pDoc->GetDTD();
  // Terms have gone to the term lines, so an ordinary type named "term" is taken out. The
  // references go first, from the style sets and from the child lists of the other types, and the
  // type itself last.
  if (zcElement* t = dtd->FindElementByName(L"term"); t && t->GetClass() == NODE_NODE) {
    ForEachStyleSet(m_pDoc, [&](zcStyles* set) { set->RemoveElementCompletely(t); });
    for (unsigned i = 0; i < dtd->GetNumElements(); ++i)
      if (zcElement* e = dtd->GetElement(i); e && e->GetChildIndexByID(t->GetID()) >= 0) e->RemoveChildElementByID(t->GetID());
    dtd->DeleteElement(t);
  }
  if (zcElement* d = dtd->FindElementByName(L"descrip"))
    ForEachStyleSet(m_pDoc, [&](zcStyles* set) { ElementStyle(set, d)->SetAfterI(L"%n"); });
  if (zcElement* n = dtd->FindElementByName(L"note"))
    ForEachStyleSet(m_pDoc, [&](zcStyles* set) {
      zcStyleElement* s = ElementStyle(set, n);
      s->SetFont(Font());
      s->fSize = 10;
      s->SetColourF(L"000000");
      s->SetColourB(L"ffffff");
      s->SetBetween(L"");
    });
  for (unsigned i = 0; i < dtd->GetNumElements(); ++i) {
    zcElement* e = dtd->GetElement(i);
    zcAttribute* type = e ? e->FindAttributeByName(L"type") : nullptr;
    if (!type) continue;
    ForEachStyleSet(m_pDoc, [&](zcStyles* set) {
      if (zcStyleAttribute* s = set->FindAttributeStyle(e, type)) s->SetAfterI(L": ");
      zcElementOrderItems* items = set->GetOrder() ? set->GetOrder()->GetOrderElement(e) : nullptr;
      int at = items ? items->FindIndexAttribute((unsigned)type->GetID()) : -1;
      // Swapping with the neighbour brings "type" to the front and keeps the order of the others:
      // from position 3 it changes places with 2, 1 and 0. An index of -1 skips the loop.
      for (; at > 0; --at) items->SwopItems((unsigned)at, (unsigned)at - 1);
    });
  }
}

// Gives the term lines their "Term" values and the entries their headwords. The parser calls it at
// the end of the file and LoadMerge after an early stop; the flag lets the work be done once only.
void CTBXImporter::endDocument() {
  if (m_bEndProcessed || !m_pCurrentlanguage) return;
  m_bEndProcessed = true;
  zcStopWatch watch;
  m_pDoc->FindSpecial(SPECIAL_TERM_LANGUAGE, true);
  m_pDoc->FindSpecial(SPECIAL_TERM_TERM, true);
  // Has to come before the loop, as the last term of the file may still be waiting in the buffer.
  FlushDirectTerm();
  // Lines that took their term directly hold it already. Without a "Term" attribute in the file
  // they are the lines without a text node whose term is not empty.
  if (m_bTermAttributeInFile) std::sort(m_DirectLines.begin(), m_DirectLines.end());
  auto tookTermDirectly = [&](zcNode* line, zcAttribute* termAttr) {
    return m_bTermAttributeInFile ? std::binary_search(m_DirectLines.begin(), m_DirectLines.end(), line)
                                  : line->AttributeHasValue(termAttr);
  };
  // The term attribute of each line type, looked up once.
  std::map<zcElement*, zcAttribute*> termAttrs;
  for (int i = 0; i < m_pCurrentlanguage->GetNumEntries(); ++i) {
    zcEntry* entry = m_pCurrentlanguage->GetEntry(i);
    if (!entry) continue;
    std::wstring lemma;
    for (int c = 0; c < entry->GetNumChildren(); ++c) {
      zcNode* line = entry->GetChild(c);
      zcElement* e = line ? line->GetElement() : nullptr;
      zcAttribute* termAttr = nullptr;
      if (e) {
        // Types without a "Term" attribute are remembered as null, so they too are looked up only
        // once.
        auto [at, added] = termAttrs.try_emplace(e, nullptr);
        if (added) at->second = e->FindAttributeByName(L"Term");
        termAttr = at->second;
      }
      if (!termAttr || line->GetClassType() == NODE_TEXTNODE) continue;
      std::wstring text;
      bool found = false;
      // Searched from the end and stopped at the first text node found. The node is unlinked from
      // the line before it is deleted, since its text now lives in the attribute.
      for (int k = line->GetNumChildren() - 1; k >= 0 && !found; --k)
        if (zcNode* t = line->GetChild(k); t && t->GetClassType() == NODE_TEXTNODE) {
          text = static_cast<zcText*>(t)->GetText();
          line->RemoveChild(t);
          m_pDoc->DeleteTreeFromMem(t);
          found = true;
        }
      CatchUpSlots(line);
      // Without this test the statement below would replace a term taken directly with an empty
      // text.
      if (!found && tookTermDirectly(line, termAttr)) {
        if (lemma.empty()) lemma = line->GetAttributeDisplayAsString(termAttr, L",");
        continue;
      }
      line->SetAttributeDisplayByString(termAttr, text.c_str(), true, L",");
      // The headword is the first term that is not empty, in the order of the entry's children:
      // with an empty line, then "chat" and "Katze", it is "chat". An entry without terms keeps
      // the headword it has.
      if (lemma.empty()) lemma = text;
    }
    if (!lemma.empty()) entry->SetLemmaSign(lemma.c_str());
  }
  // Sorted once for the whole section, after the last headword is set.
  m_pCurrentlanguage->ResortEntries(false, false, true);
  moLog("TBX-IMPORT:END-PROCESSING Took %d ms [endDocument post-processing time]", (int)watch.GetTime());
}

// ---- saving

int CTBXImporter::Save(std::vector<zcEntry*>&) {
  moLog("CTBXImporter::Save");
  // SaveAs puts the new path into m_sFilename before it calls Save, so choosing the source file
  // there is refused as well. The two paths are compared as texts.
  if (m_bPartial && m_sFilename == m_sLoadedFrom) {
    AddSaveErrorW(L"This termbase was loaded in part (stopped early or with a subset of its languages): saving it over "
                  L"its source would lose the rest. Use Save As to write it to another file.");
    return -1;
  }
  if (!m_pDoc) {
    AddSaveErrorW(L"No document to save");
    return -1;
  }
  std::wstring error;
  int rc;
  {
    // The read lock covers only the writing; an error is reported after it has been released.
    zcDocumentReadLock lock(m_pDoc);
    rc = OutputTBX(m_pDoc, m_pDoc->GetDictionary(), m_sFilename, SExportOptions{}, zsXMLExportOptions{}, &error);
  }
  if (rc < 0) {
    AddSaveErrorW(error.c_str());
    return -1;
  }
  return 0;
}

int CTBXImporter::SaveAs(const std::wstring& path, zcProgress*) {
  const std::wstring previous = m_sFilename;
  m_sFilename = path;
  std::vector<zcEntry*> none;
  int rc = Save(none);
  // Only a failed save brings the old name back. After a successful one the importer goes on with
  // the new path, which the next Save will use.
  if (rc < 0) m_sFilename = previous;
  return rc;
}

// ---- registration

bool Init_TBXImporter(zcIORegistry* registry, zcProperties* options, IO_ALLOCATER factory, IO_ALLOCATER factoryIATE,
                      IO_SELECTDATASOURCE select, IO_SELECTDATASOURCE selectIATE) {
  moLog("Init_TBXImporter");
  if (!registry || !factory || !factoryIATE) return false;
  moLog("SetupSettingsTBX");
  SetupSettingsTBX(options);
  moLog("Register");
  const int flags = IOFLAG_OPEN | IOFLAG_IMPORT | IOFLAG_CANMERGE;
  // Both formats are registered with the same flags and differ in their ID, names and functions.
  bool ok = registry->RegisterIO(zStringToGUID(TBXIMPORTER_GUID), flags, L"TBXImporter", L"TBX (TermBase eXchange)", factory,
                                 select);
  // `ok` stands last in the condition so that the second registration is tried even when the first
  // has failed.
  ok = registry->RegisterIO(zStringToGUID(TBXIMPORTER_IATE_GUID), flags, L"TBXImpIATE", L"IATE TBX (TermBase eXchange)",
                            factoryIATE, selectIATE) &&
       ok;
  return ok;
}

void Done_TBXImporter(zcIORegistry* registry) {
  if (!registry) return;
  registry->Unregister(zStringToGUID(TBXIMPORTER_IATE_GUID));
  registry->Unregister(zStringToGUID(TBXIMPORTER_GUID));
}
