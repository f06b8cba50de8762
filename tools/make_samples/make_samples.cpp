// Writes the shipped structure templates and the sample dictionary, deterministically:
//   zd_make_samples <data folder>
// creates <data>/Templates/Monolingual.zddtd, <data>/Templates/Bilingual.zddtd and
// <data>/samples/sample.xml and sample.zddict (an English - Lorvan dictionary; Lorvan is made up
// here). With --fixture it writes a large realistic dictionary for benchmarks and load tests:
//   zd_make_samples --fixture <entries> <file base> [rich|short]
// creates <file base>.xml (native XML) and <file base>.zddict from Shared/testdata/fixture.h, in the
// rich shape (the default) or the short-entry bilingual shape.
// With --large it writes a monolingual dictionary of Greek headwords only, for the entry list:
//   zd_make_samples --large <file.zddict> <number of entries>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Shared/testdata/fixture.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/numbering.h"
#include "quendle/model/references.h"
#include "quendle/model/styles.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace {

// Dictionary typography from the style set alone: the headword bold, the part of speech in
// italics, senses numbered when an entry has more than one, translations separated by commas, examples after a colon with their sentence in italics and
// their translation after a dash, cross-references after an arrow, sub-entries after a lozenge.
void DictionaryStyles(zcDTD* dtd, zcStyles* set) {
  // Both lookups go from DTD to style set, and each result is tested before use below, so a style
  // the set does not have is skipped and the rest are still applied.
  auto element = [&](moID id) { return set->FindElementStyle(dtd->GetElementByID(id)); };
  auto attribute = [&](moID id, const wchar_t* name) {
    zcElement* e = dtd->GetElementByID(id);
    return e ? set->FindAttributeStyle(e, e->FindAttributeByName(name)) : nullptr;
  };
  if (zcStyleAttribute* s = attribute(ELEMID_ENTRY, L"Etymology")) {
    s->SetBeforeO(L" (");
    s->SetAfterO(L")");
    s->SetItalics(STYLE_ON);
  }
  if (zcStyleElement* s = element(ELEMID_SENSE)) s->SetBeforeO(L" ");
  if (zcStyleAttribute* s = attribute(ELEMID_SENSE, L"Number")) {
    s->SetBold(STYLE_ON);
    s->SetAfterI(L".");
    s->SetAfterO(L" ");
    zcAutoNumber whenSeveral;
    whenSeveral.bAlways = false;
    whenSeveral.bBreadth = true;
    // Assigning the list replaces whatever numbering the style already had, leaving whenSeveral as
    // its one rule.
    s->aAutoNumber = {whenSeveral};
  }
  if (zcStyleAttribute* s = attribute(ELEMID_SENSE, L"POS")) {
    s->SetItalics(STYLE_ON);
    s->SetAfterO(L" ");
  }
  if (zcStyleAttribute* s = attribute(ELEMID_SENSE, L"Usage")) {
    s->SetItalics(STYLE_ON);
    s->SetBeforeO(L"(");
    s->SetAfterO(L") ");
  }
  if (zcStyleElement* s = element(ELEMID_DEFINITION)) s->SetAfterG(L" ");
  if (zcStyleElement* s = element(ELEMID_TE)) s->SetBetween(L", ");
  if (zcStyleElement* s = element(ELEMID_EXAMPLE)) {
    s->SetBeforeG(L": ");
    s->SetBetween(L"; ");
  }
  if (zcStyleAttribute* s = attribute(ELEMID_EXAMPLE, L"Sentence")) s->SetItalics(STYLE_ON);
  if (zcStyleAttribute* s = attribute(ELEMID_EXAMPLE, L"Translation")) s->SetBeforeO(L" \u2013 ");
  if (zcStyleAttribute* s = attribute(ELEMID_EXAMPLE, L"Source")) {
    s->SetBeforeO(L" (");
    s->SetAfterO(L")");
  }
  if (zcStyleElement* s = element(ELEMID_REFERENCES)) s->SetBeforeO(L" \u2192 ");
  if (zcStyleElement* s = element(ELEMID_SUBENTRY)) s->SetBeforeO(L" \u25CA ");
  if (zcStyleAttribute* s = attribute(ELEMID_SUBENTRY, L"LemmaSign")) s->SetBold(STYLE_ON);
  // The sense number comes first, before the part of speech.
  if (zcElementOrderItems* items = set->GetOrder()->GetOrderElement(dtd->GetElementByID(ELEMID_SENSE))) {
    zcAttribute* number = dtd->GetElementByID(ELEMID_SENSE)->FindAttributeByName(L"Number");
    // Moves Number to the front by swapping neighbours, which keeps the other items in their
    // relative order: from index 3 it swaps 3 with 2, 2 with 1, then 1 with 0. An index of -1 or 0
    // leaves the order alone.
    for (int at = number ? items->FindIndexAttribute(number->GetID()) : -1; at > 0; --at)
      items->SwopItems(unsigned(at), unsigned(at - 1));
  }
}

// Common ground for the two templates, the sample and the large dictionary: it fills an empty
// document with structure, lists, sorting and one style set, but adds no dictionary. The DTD has
// to be created first, because the steps after GetDTD look up and change its elements. The
// bilingual flag decides whether senses keep their translation equivalents.
void BaseStructure(zcDocument& doc, bool bilingual) {
  doc.CreateDoc(L"Zedra");
  doc.CreateDefaultZedraDTD();
  doc.CreateDefaultEntities();
  doc.CreatePOSAndLabelLists();
  doc.CreateDefaultRefLabels();
  doc.SetupDefaultSorting();
  zcDTD* dtd = doc.GetDTD();
  // Language sections carry their language code, as the editor expects of every dictionary.
  zcElement* section = dtd->GetElementByID(ELEMID_SECTION);
  auto* xmlLang = new zcAttribute(section);
  xmlLang->SetName(L"xml:lang");
  // The ID is assigned by the DTD and not fixed here, so Sample and Large find this attribute
  // again by its name.
  xmlLang->SetID(dtd->AssignTypeID());
  section->AddAttribute(xmlLang);
  zcElement* sense = dtd->GetElementByID(ELEMID_SENSE);
  if (!bilingual) {
    // A monolingual dictionary defines; it has no translation equivalents.
    sense->RemoveChildElementByID(ELEMID_TE);
  } else if (zcSpecialType* te = doc.FindSpecial(SPECIAL_TE, true)) {
    // Points the document's translation-equivalent special type at the text of the "te" element
    // (attribute 0). The monolingual branch has just taken that element out of the sense, so it
    // registers nothing.
    te->aDesc.push_back(zcAttributeDesc(ELEMID_TE, 0));
  }
  // Senses carry their number (kept by the core's numbering, shown by the style set).
  auto* number = new zcAttribute(sense);
  number->SetName(L"Number");
  number->SetID(dtd->AssignTypeID());
  number->SetType(ATTR_NDATA);
  // The value is not typed in by hand: Sample adds its senses without a Number and has
  // zFixAutoNumbering fill them in afterwards.
  number->SetDefaultType(ATTRDEF_AUTONUMBER);
  number->SetFlags(ATTRFLAG_NOF1);
  sense->AddAttribute(number);
  auto* print = new zcStyles(L"Default");
  doc.AddStyleSet(print);
  // The default styles come before DictionaryStyles, which mostly adjusts styles it can find. The
  // Number attribute must already be in the DTD by then, because its style and its place in the
  // order are looked up by name.
  zCreateDefaultStyles(&doc, print);
  DictionaryStyles(dtd, print);
}

// Deterministic made-up words: syllables chosen by a small linear congruential generator.
struct Words {
  // The fixed seed makes each run produce the same sequence. A single instance serves a whole
  // dictionary, so one extra or missing draw changes every word made after it.
  unsigned state = 20261214;
  // Overflow is intended: unsigned arithmetic wraps, and that wrap is the generator's modulus.
  unsigned Next() { return state = state * 1103515245u + 12345u; }
  std::wstring Make(int syllables) {
    static const wchar_t* const parts[] = {L"la", L"ven", L"tor", L"mi", L"sal", L"ru", L"dae", L"ko", L"lin",
                                           L"thar", L"e", L"qua", L"nor", L"i", L"sel", L"va", L"un", L"dor"};
    std::wstring w;
    // The low bits of such a generator repeat quickly (the lowest one simply alternates), so they
    // are shifted out before the remainder is taken. The 18 is the length of parts and has to
    // change with it, or new syllables would never be chosen.
    for (int i = 0; i < syllables; ++i) w += parts[(Next() >> 8) % 18];
    return w;
  }
};

// Each row is a headword and its part of speech; the second text is looked up in the document's
// part-of-speech list, so it must match an item there. Repeated headwords such as "bank" (noun and
// verb) are deliberate input for the homonym numbering: each row becomes an entry of its own. Row
// order matters too, since every row draws from the generator and the cross-references pair rows
// by index.
const wchar_t* const kEnglish[][2] = {
    {L"apple", L"noun"}, {L"bread", L"noun"}, {L"river", L"noun"}, {L"stone", L"noun"}, {L"tree", L"noun"},
    {L"house", L"noun"}, {L"road", L"noun"}, {L"cloud", L"noun"}, {L"fire", L"noun"}, {L"water", L"noun"},
    {L"light", L"noun"}, {L"night", L"noun"}, {L"morning", L"noun"}, {L"friend", L"noun"}, {L"song", L"noun"},
    {L"book", L"noun"}, {L"door", L"noun"}, {L"window", L"noun"}, {L"garden", L"noun"}, {L"flower", L"noun"},
    {L"bird", L"noun"}, {L"horse", L"noun"}, {L"ship", L"noun"}, {L"sea", L"noun"}, {L"mountain", L"noun"},
    {L"valley", L"noun"}, {L"winter", L"noun"}, {L"summer", L"noun"}, {L"star", L"noun"}, {L"moon", L"noun"},
    {L"sun", L"noun"}, {L"wind", L"noun"}, {L"rain", L"noun"}, {L"snow", L"noun"}, {L"field", L"noun"},
    {L"forest", L"noun"}, {L"city", L"noun"}, {L"market", L"noun"}, {L"bridge", L"noun"}, {L"tower", L"noun"},
    {L"run", L"verb"}, {L"walk", L"verb"}, {L"speak", L"verb"}, {L"write", L"verb"}, {L"read", L"verb"},
    {L"sing", L"verb"}, {L"build", L"verb"}, {L"carry", L"verb"}, {L"open", L"verb"}, {L"close", L"verb"},
    {L"see", L"verb"}, {L"hear", L"verb"}, {L"give", L"verb"}, {L"take", L"verb"}, {L"find", L"verb"},
    {L"know", L"verb"}, {L"sleep", L"verb"}, {L"dream", L"verb"}, {L"swim", L"verb"}, {L"fly", L"verb"},
    {L"green", L"adjective"}, {L"red", L"adjective"}, {L"old", L"adjective"}, {L"new", L"adjective"},
    {L"small", L"adjective"}, {L"large", L"adjective"}, {L"bright", L"adjective"}, {L"dark", L"adjective"},
    {L"quiet", L"adjective"}, {L"loud", L"adjective"}, {L"warm", L"adjective"}, {L"cold", L"adjective"},
    {L"quick", L"adjective"}, {L"slow", L"adjective"}, {L"kind", L"adjective"}, {L"brave", L"adjective"},
    {L"soon", L"adverb"}, {L"often", L"adverb"}, {L"never", L"adverb"}, {L"always", L"adverb"},
    {L"here", L"adverb"}, {L"there", L"adverb"}, {L"together", L"adverb"}, {L"alone", L"adverb"},
    {L"bank", L"noun"}, {L"bank", L"verb"}, {L"bark", L"noun"}, {L"bark", L"verb"}, {L"light", L"adjective"},
    {L"fair", L"adjective"}, {L"fair", L"noun"}, {L"spring", L"noun"}, {L"watch", L"verb"}, {L"watch", L"noun"},
    {L"under", L"preposition"}, {L"over", L"preposition"}, {L"between", L"preposition"}, {L"and", L"conjunction"},
    {L"but", L"conjunction"}, {L"hello", L"interjection"}, {L"goodbye", L"interjection"}, {L"she", L"pronoun"},
    {L"they", L"pronoun"}, {L"we", L"pronoun"},
};

// Builds the bilingual sample in memory and then writes it twice, as XML and as a native file.
// Returns 0, or 1 if a write fails, which main passes on as the exit code. The XML goes first, so
// a failure in the native step leaves the new XML in place.
int Sample(const std::wstring& dataDir) {
  zcDocument doc;
  BaseStructure(doc, true);
  zcDTD* dtd = doc.GetDTD();
  // Cloned only after BaseStructure has finished, so the screen set starts with the full
  // dictionary typography and differs from it just by the two colours set below.
  zcStyles* screen = zCloneStyleSet(doc.GetStyleSet(0), L"Screen");
  doc.AddStyleSet(screen);
  if (zcStyleElement* s = screen->FindElementStyle(dtd->GetElementByID(ELEMID_TE))) s->SetColourF(L"006400");
  if (zcStyleAttribute* s = screen->FindAttributeStyle(dtd->GetElementByID(ELEMID_ENTRY),
                                                       dtd->GetElementByID(ELEMID_ENTRY)->FindAttributeByID(1)))
    s->SetColourF(L"8B0000");
  auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
  doc.SetDictionary(dict);
  dict->Create(L"English - Lorvan sample", L"English", 0, L"Lorvan", 0,
               L"A small sample dictionary between English and Lorvan, a language made up for it", L"Zedra samples");
  dict->SetCopyright(L"Public domain");
  zcLanguage* en = dict->GetLanguage(0);
  zcLanguage* lv = dict->GetLanguage(1);
  // Both sections name their translation equivalents (the text of each "te"), as the duplicate
  // check, fan-outs and the reversal read them.
  for (zcLanguage* section : {en, lv})
    section->m_aTEDesc.push_back(zcAttributeDesc(ELEMID_TE, 0));
  // Lorvan is made up and has no code.
  en->SetAttributeDisplayByString(dtd->GetElementByID(ELEMID_SECTION)->FindAttributeByName(L"xml:lang"), L"en");
  zcElement* senseE = dtd->GetElementByID(ELEMID_SENSE);
  zcAttribute* posA = senseE->FindAttributeByName(L"POS");
  zcAttrList* pos = posA->GetList();
  // Both names have to be among the cross-reference types that BaseStructure has set up.
  moID see = dtd->GetCrossRefTypeByName(L"see")->GetID();
  moID compare = dtd->GetCrossRefTypeByName(L"compare")->GetID();
  Words words;
  std::vector<zcEntry*> ens, lvs;
  // Appends one sense to an entry: the part of speech as a list item, then a "te" child holding
  // the translation, then an example if ex is not empty. As senses are the first children an entry
  // receives, GetChild(0) is its first sense, and the cross-reference loops below depend on that.
  auto addSense = [&](zcEntry* e, const wchar_t* p, const std::wstring& te, const std::wstring& ex,
                      const std::wstring& exTr) {
    zcNode* s = doc.AllocateElement(senseE);
    s->SetAttributeListID(posA, pos->FindByText(p));
    zcNode* t = doc.AllocateElementByID(ELEMID_TE);
    t->AddChildLast(doc.AllocateTextNodeWithValue(te));
    s->AddChildLast(t);
    if (!ex.empty()) {
      zcNode* x = doc.AllocateElementByID(ELEMID_EXAMPLE);
      x->SetAttributeSByID(1, ex.c_str());
      x->SetAttributeSByID(2, exTr.c_str());
      s->AddChildLast(x);
    }
    e->AddChildLast(s);
    return s;
  };
  for (auto& row : kEnglish) {
    std::wstring w = row[0];
    // The remainder is 0 to 2, so an entry gets one to three senses.
    int nSenses = 1 + (int)((words.Next() >> 10) % 3);
    auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
    e->SetLemmaSign(w.c_str());
    for (int s = 0; s < nSenses; ++s) {
      // Sense 0 gets two syllables, sense 1 three and sense 2 two again.
      std::wstring tr = words.Make(2 + s % 2);
      // Only the first sense has an example; the others pass empty strings, for which addSense
      // creates no example and no further words are drawn.
      std::wstring ex = s == 0 ? L"We talked about the " + w + L" for a long time." : L"";
      addSense(e, row[1], tr, ex, ex.empty() ? L"" : L"Ve " + words.Make(2) + L" " + tr + L" " + words.Make(3) + L".");
      if (s == 0) {
        // The first sense also yields the reverse entry, with the Lorvan word as headword and the
        // English one as translation. One such entry is stored per row, so lvs[i] translates
        // ens[i] for every row of the table.
        auto* l = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
        l->SetLemmaSign(tr.c_str());
        addSense(l, row[1], w, L"", L"");
        lv->InsertEntry(l);
        lvs.push_back(l);
      }
    }
    en->InsertEntry(e);
    ens.push_back(e);
  }
  // Extra Lorvan entries so that each section holds a few hundred.
  for (int i = 0; i < 120; ++i) {
    auto* l = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
    std::wstring w = words.Make(3);
    l->SetLemmaSign(w.c_str());
    // Taking the row count from the array keeps the index in range when rows are added. A drawn
    // row for "river" gives a noun translated as "a kind of river".
    const auto& row = kEnglish[(words.Next() >> 9) % (sizeof kEnglish / sizeof kEnglish[0])];
    addSense(l, row[1], std::wstring(L"a kind of ") + row[0], L"", L"");
    lv->InsertEntry(l);
    lvs.push_back(l);
  }
  // Numbering waits until all senses and entries are in place, because both the sense numbers and
  // the homonym numbers depend on their neighbours. It also has to precede the writing below, so
  // that both files carry the numbers.
  zFixAutoNumbering(dict);
  for (zcLanguage* l : {en, lv}) {
    // FixHomonymNumbers needs somewhere to report the entries it changed; nothing here uses that
    // list.
    std::vector<zcEntry*> changed;
    for (int i = 0; i < l->GetNumEntries(); ++i) l->FixHomonymNumbers(l->GetEntry(i), changed);
  }
  // Cross-references: within English, and from Lorvan back to the English sense it translates.
  for (size_t i = 0; i + 1 < ens.size(); i += 6) {
    auto* r = static_cast<zcReferences*>(doc.AllocateElementByID(ELEMID_REFERENCES));
    ens[i]->AddChildLast(r);
    zcEntry* t = ens[i + 1];
    // The target is referred to twice, as an entry and by its first sense. The step of 6 makes the
    // types alternate: i = 0 links "apple" to "bread" with compare, i = 6 links "road" to "cloud"
    // with see, i = 12 uses compare again.
    r->AddRefEntry(t->GetID(), i % 12 ? see : compare);
    r->AddRefSense(t->GetID(), t->GetChild(0)->GetID(), i % 12 ? see : compare);
  }
  for (size_t i = 0; i < ens.size() && i < lvs.size(); i += 5) {
    auto* r = static_cast<zcReferences*>(doc.AllocateElementByID(ELEMID_REFERENCES));
    // The bound on ens.size() keeps this loop to the reverse entries at the front of lvs; the
    // extra entries after them have no English partner at the same index.
    lvs[i]->AddChildLast(r);
    r->AddRefSense(ens[i]->GetID(), ens[i]->GetChild(0)->GetID(), see);
  }
  std::string xml;
  // The whole XML is built in memory first, so a failure here leaves an existing sample.xml
  // untouched.
  if (!zWriteNativeXML(&doc, xml)) return 1;
  std::wstring path = dataDir + L"/samples/sample.xml";
  if (!zWriteFileAtomic(path, xml)) return 1;
  // The same dictionary as a native file.
  std::wstring native = dataDir + L"/samples/sample.zddict";
  // Clears away the file of an earlier run before saving. The result is ignored because on a first
  // run there is nothing to remove.
  std::remove(std::string(native.begin(), native.end()).c_str());
  zcZedraFile file;
  file.SetDoc(&doc);
  if (file.SaveAs(native) < 0) {
    std::fprintf(stderr, "could not write the native sample\n");
    return 1;
  }
  std::printf("sample: %d + %d entries\n", en->GetNumEntries(), lv->GetNumEntries());
  return 0;
}

// Made-up Greek headwords from syllables of the same generator; entries are appended and the
// section sorted once (inserting each at its place would move the whole section every time).
int Large(const std::string& file, int count) {
  static const wchar_t* const parts[] = {L"λα", L"βεν", L"τορ", L"μι", L"σαλ", L"ρυ", L"δαι", L"κο", L"λιν",
                                         L"θαρ", L"ε", L"κβα", L"νορ", L"ι", L"σελ", L"βα", L"ουν", L"δωρ",
                                         L"ψη", L"χα", L"φω", L"ξε", L"γλυ", L"ζω"};
  // Derived from the array, so syllables can be added without touching the draw below.
  const int numParts = sizeof parts / sizeof parts[0];
  zcDocument doc;
  BaseStructure(doc, false);
  auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
  doc.SetDictionary(dict);
  dict->CreateMonolingual(L"Large Greek", L"Ελληνικά", 0, L"Generated headwords", L"Zedra samples");
  zcLanguage* el = dict->GetLanguage(0);
  el->SetAttributeDisplayByString(doc.GetDTD()->GetElementByID(ELEMID_SECTION)->FindAttributeByName(L"xml:lang"), L"el");
  Words words;
  for (int i = 0; i < count; ++i) {
    std::wstring w;
    // Two to four syllables. With 24 parts that allows at most 576 + 13,824 + 331,776 = 346,176
    // different headwords, so a larger count must repeat some, and the loop does not check for
    // repeats.
    const int syllables = 2 + (int)((words.Next() >> 12) % 3);
    for (int k = 0; k < syllables; ++k) w += parts[(words.Next() >> 8) % numParts];
    auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
    e->SetLemmaSign(w.c_str());
    el->AddChildLast(e);
  }
  // Until this call the entries stand in the order they were generated, so it has to come before
  // the save.
  el->ResortEntries(true, false, false);
  const std::wstring path = zFromUTF8(file);
  std::remove(file.c_str());
  zcZedraFile out;
  out.SetDoc(&doc);
  if (out.SaveAs(path) < 0) {
    std::fprintf(stderr, "could not write %s\n", file.c_str());
    return 1;
  }
  std::printf("large: %d entries\n", el->GetNumEntries());
  return 0;
}

}  // namespace

// The counts printed come from st, which the write fills in, so they are reported only once it has
// succeeded.
int Fixture(int entries, const std::string& base, zeFixtureShape shape) {
  zsFixtureStats st;
  if (!zWriteFixtureFiles(entries, base, &st, nullptr, 1, shape)) {
    std::fprintf(stderr, "could not write %s.xml and %s.zddict\n", base.c_str(), base.c_str());
    return 1;
  }
  std::printf("%zu entries, %zu nodes\n", st.nEntries, st.nNodes);
  return 0;
}

// Exit codes: 0 for success, 1 when a file could not be written, 2 for wrong arguments.
int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number, and a count of 0 or less writes a dictionary
  // without entries.
  if (argc == 4 && std::string(argv[1]) == "--large") return Large(argv[2], std::atoi(argv[3]));
  zeFixtureShape shape = zeFixtureShape::Rich;
  // The shape word is parsed only when a fifth argument is present; otherwise Rich stands. An
  // unknown word makes the condition false and ends in the usage message below. The entry count is
  // raised to at least 1, so "0" or "abc" gives one entry.
  if ((argc == 4 || (argc == 5 && zParseFixtureShape(argv[4], shape))) && std::string(argv[1]) == "--fixture")
    return Fixture(std::max(1, std::atoi(argv[2])), argv[3], shape);
  // The argument count is tested first, so argv[1] is read only when it exists. Refusing a leading
  // dash keeps a mistyped option from being taken for a folder name.
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr,
                 "usage: zd_make_samples <data folder>\n"
                 "       zd_make_samples --fixture <entries> <file base> [rich|short]\n"
                 "       zd_make_samples --large <file.zddict> <count>\n");
    return 2;
  }
  std::string a = argv[1];
  std::wstring data(a.begin(), a.end());
  // Each template gets a fresh document, since BaseStructure fills the one it is given and removes
  // an element in the monolingual case. A failure stops the run before the sample is written.
  for (bool bilingual : {false, true}) {
    zcDocument doc;
    BaseStructure(doc, bilingual);
    std::wstring err;
    std::wstring path = data + (bilingual ? L"/Templates/Bilingual.zddtd" : L"/Templates/Monolingual.zddtd");
    if (!zWriteStructureFile(&doc, path, &err)) {
      std::fprintf(stderr, "could not write a template\n");
      return 1;
    }
  }
  return Sample(data);
}
