// Native XML written by the writer and read back by the reader gives the same document.
#include <gtest/gtest.h>

#include <functional>

#include "quendle/model/clone.h"
#include "quendle/model/numbering.h"
#include "quendle/model/user.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "xml_fixture.h"

namespace {

// Returns null when the read gives a nonzero code, and the half-filled document is destroyed with
// its unique_ptr. The messages outlive it because the vector belongs to the caller, so a caller
// tests the result first and prints the errors from its own vector.
std::unique_ptr<zcDocument> Read(const std::string& xml, std::vector<std::wstring>& errors,
                                 zeNativeXMLMode mode = zeNativeXMLMode::Load) {
  auto doc = std::make_unique<zcDocument>();
  // The document gets its starting structure before the read; the request only borrows a raw
  // pointer to it, so doc has to stay alive until zReadNativeXMLText returns.
  doc->CreateDoc(L"Zedra");
  zsNativeXMLReadRequest r;
  r.pDoc = doc.get();
  r.eMode = mode;
  r.pErrors = &errors;
  int rc = zReadNativeXMLText(r, xml);
  if (rc != 0) return nullptr;
  return doc;
}

std::string Join(const std::vector<std::wstring>& v) {
  std::wstring s;
  for (auto& x : v) s += x + L"\n";
  return zToUTF8(s);
}

// Elements, lists and entities are paired by name, so their order may differ between the two DTDs,
// while children, attributes, list items and reference label sets are paired by index, so there
// the order counts. An ASSERT leaves only this function: the calling test goes on to its next
// comparison.
void ExpectSameDTD(zcDTD* a, zcDTD* b) {
  ASSERT_EQ(a->GetNumElements(), b->GetNumElements());
  for (unsigned i = 0; i < a->GetNumElements(); ++i) {
    zcElement* ea = a->GetElement(i);
    zcElement* eb = b->FindElementByName(ea->GetName());
    ASSERT_TRUE(eb) << zToUTF8(ea->GetName());
    EXPECT_EQ(ea->GetID(), eb->GetID()) << zToUTF8(ea->GetName());
    EXPECT_EQ(ea->GetClass(), eb->GetClass()) << zToUTF8(ea->GetName());
    EXPECT_EQ(ea->GetFlags(), eb->GetFlags()) << zToUTF8(ea->GetName());
    ASSERT_EQ(ea->GetNumChildren(), eb->GetNumChildren()) << zToUTF8(ea->GetName());
    for (unsigned c = 0; c < ea->GetNumChildren(); ++c) {
      // Each DTD owns its element objects, so the child pointers differ even in equal structures;
      // the names are what can be compared.
      EXPECT_STREQ(ea->GetChild(c).pElement->GetName(), eb->GetChild(c).pElement->GetName());
      EXPECT_EQ(ea->GetChild(c).eConstraint, eb->GetChild(c).eConstraint);
    }
    ASSERT_EQ(ea->GetNumAttributes(), eb->GetNumAttributes()) << zToUTF8(ea->GetName());
    for (unsigned k = 0; k < ea->GetNumAttributes(); ++k) {
      zcAttribute* x = ea->GetAttribute(k);
      zcAttribute* y = eb->GetAttribute(k);
      std::string what = zToUTF8(x->GetDescriptorName());
      EXPECT_STREQ(x->GetName(), y->GetName()) << what;
      EXPECT_EQ(x->GetID(), y->GetID()) << what;
      EXPECT_EQ(x->GetType(), y->GetType()) << what;
      EXPECT_EQ(x->GetDefaultType(), y->GetDefaultType()) << what;
      EXPECT_STREQ(x->GetDefault(), y->GetDefault()) << what;
      EXPECT_EQ(x->GetFlags(), y->GetFlags()) << what;
      // Lists are compared by name for the same reason, with an empty string standing for an
      // attribute without a list. That keeps a null list from being dereferenced on either side.
      EXPECT_EQ(x->GetList() ? std::wstring(x->GetList()->GetName()) : L"",
                y->GetList() ? std::wstring(y->GetList()->GetName()) : L"")
          << what;
    }
  }
  // Equal counts plus a successful lookup by name for each list of a leave no room for an extra
  // list in b, as long as the names are distinct.
  ASSERT_EQ(a->GetNumLists(), b->GetNumLists());
  for (unsigned i = 0; i < a->GetNumLists(); ++i) {
    zcAttrList* x = a->GetAttrList(i);
    zcAttrList* y = b->FindListByName(x->GetName());
    ASSERT_TRUE(y);
    EXPECT_EQ(x->GetID(), y->GetID());
    ASSERT_EQ(x->GetNumItems(), y->GetNumItems());
    for (unsigned k = 0; k < x->GetNumItems(); ++k) {
      EXPECT_EQ(x->GetItemID(k), y->GetItemID(k));
      EXPECT_STREQ(x->GetItemText(k), y->GetItemText(k));
    }
    // Labels are fetched by item ID and not by position. The IDs of x serve for both sides, since
    // the loop above has just compared them with those of y.
    ASSERT_EQ(x->GetNumLabelSets(), y->GetNumLabelSets());
    for (unsigned s = 0; s < x->GetNumLabelSets(); ++s)
      for (unsigned k = 0; k < x->GetNumItems(); ++k)
        EXPECT_STREQ(x->GetLabelSet(s)->GetLabelByID((unsigned)x->GetItemID(k)),
                     y->GetLabelSet(s)->GetLabelByID((unsigned)x->GetItemID(k)));
  }
  // The check runs one way and compares no counts: b may hold more entities than a, but each one
  // in a must exist in b with the same value.
  for (unsigned i = 0; i < a->GetNumEntities(); ++i) {
    const zcEntity* y = b->GetEntityByName(a->GetEntity(i)->GetEntity());
    ASSERT_TRUE(y) << zToUTF8(a->GetEntity(i)->GetEntity());
    EXPECT_STREQ(a->GetEntity(i)->GetValue(), y->GetValue());
  }
  ASSERT_EQ(a->GetNumCrossRefTypes(), b->GetNumCrossRefTypes());
  for (int i = 0; i < a->GetNumCrossRefTypes(); ++i) {
    EXPECT_EQ(a->GetCrossRefTypeByIndex(i)->GetID(), b->GetCrossRefTypeByIndex(i)->GetID());
    EXPECT_STREQ(a->GetCrossRefTypeByIndex(i)->GetName(), b->GetCrossRefTypeByIndex(i)->GetName());
  }
  ASSERT_EQ(a->GetNumRefLabelSets(), b->GetNumRefLabelSets());
  for (int i = 0; i < a->GetNumRefLabelSets(); ++i) {
    zcRefLabelSet* x = a->GetRefLabelSet(i);
    zcRefLabelSet* y = b->GetRefLabelSet(i);
    EXPECT_STREQ(x->GetName(), y->GetName());
    ASSERT_EQ(x->GetNumLabels(), y->GetNumLabels());
    for (int k = 0; k < x->GetNumLabels(); ++k) {
      EXPECT_EQ(x->GetID(k), y->GetID(k));
      EXPECT_STREQ(x->GetLabelByIndexS(k), y->GetLabelByIndexS(k));
      EXPECT_STREQ(x->GetLabelByIndexP(k), y->GetLabelByIndexP(k));
    }
  }
}

// Style sets and the styles inside them are paired by index, so a reader that changed their order
// would fail here even if nothing were lost.
void ExpectSameStyles(zcDocument* a, zcDocument* b) {
  ASSERT_EQ(a->GetNumStyleSets(), b->GetNumStyleSets());
  for (unsigned i = 0; i < a->GetNumStyleSets(); ++i) {
    zcStyles* x = a->GetStyleSet(i);
    zcStyles* y = b->GetStyleSet(i);
    EXPECT_STREQ(x->GetName(), y->GetName());
    ASSERT_EQ(x->GetNumStyles(), y->GetNumStyles());
    for (unsigned k = 0; k < x->GetNumStyles(); ++k) {
      zcStyle* sx = x->GetStyle(k);
      zcStyle* sy = y->GetStyle(k);
      EXPECT_EQ(sx->GetStyleAsCSVString(), sy->GetStyleAsCSVString());
      // The auto-number setting is compared apart from the CSV text. The type test has to come
      // first, because the static_cast is valid only for attribute styles.
      if (sx->GetType() == STYLE_ATTRIBUTE) {
        EXPECT_EQ(static_cast<zcStyleAttribute*>(sx)->aAutoNumber, static_cast<zcStyleAttribute*>(sy)->aAutoNumber);
      }
    }
    zcOrder* ox = x->GetOrder();
    zcOrder* oy = y->GetOrder();
    for (unsigned k = 0; k < ox->GetNumElements(); ++k) {
      zcElementOrderItems* ix = ox->GetOrderElementByIndex(k);
      // The order object of b is keyed by b's own element objects, so the element is first found
      // again by name in b's DTD. The entries may therefore be listed in another sequence, but the
      // items under one element must match position by position.
      zcElementOrderItems* iy = oy->GetOrderElement(b->GetDTD()->FindElementByName(ix->GetElement()->GetName()));
      ASSERT_TRUE(iy);
      ASSERT_EQ(ix->GetNumOrderItems(), iy->GetNumOrderItems());
      for (unsigned n = 0; n < ix->GetNumOrderItems(); ++n) {
        EXPECT_EQ(ix->GetOrderItem(n)->GetType(), iy->GetOrderItem(n)->GetType());
        EXPECT_EQ(ix->GetOrderItem(n)->IsVisible(), iy->GetOrderItem(n)->IsVisible());
      }
    }
  }
}

// Compares the whole dictionary once, then each entry on its own, so that a failure prints the XML
// of the very entries that differ instead of only saying that the trees do.
void ExpectSameTree(zcDocument* a, zcDocument* b) {
  zsCompareContext ctx;
  ctx.bStrictAttributeTypes = true;
  // With the ID comparisons on, this suits a plain load, which must keep the written IDs. It would
  // reject a merged document, where nodes get fresh ones.
  ctx.bCompareNodeIDs = true;
  ctx.bCompareElementIDs = true;
  EXPECT_TRUE(a->GetDictionary()->CompareTree(b->GetDictionary(), ctx));
  for (int s = 0; s < a->GetDictionary()->GetNumLanguages(); ++s)
    for (int i = 0; i < a->GetDictionary()->GetLanguage(s)->GetNumEntries(); ++i) {
      zcEntry* x = a->GetDictionary()->GetLanguage(s)->GetEntry(i);
      zcEntry* y = b->GetDictionary()->GetLanguage(s)->GetEntry(i);
      // Each entry gets its own copy of the context, so nothing that one entry's comparison may
      // leave in it can influence the next.
      zsCompareContext c2 = ctx;
      // y may be null when b has fewer entries; the && and the conditional in the message both
      // keep it from being dereferenced, and the test fails with an empty second part.
      EXPECT_TRUE(y && x->CompareTree(y, c2)) << zToUTF8(x->GenerateXML()) << "\n" << (y ? zToUTF8(y->GenerateXML()) : "");
    }
  for (int s = 0; s < a->GetDictionary()->GetNumLanguages(); ++s) {
    zcLanguage* x = a->GetDictionary()->GetLanguage(s);
    zcLanguage* y = b->GetDictionary()->GetLanguage(s);
    EXPECT_EQ(x->m_aTEDesc, y->m_aTEDesc);
    EXPECT_EQ(x->m_aSenseDesc, y->m_aSenseDesc);
    EXPECT_EQ(x->m_FreqDesc, y->m_FreqDesc);
    EXPECT_EQ(x->m_aNotesDesc, y->m_aNotesDesc);
    // References point at the same targets and types.
    std::vector<zcNode*> rx, ry;
    x->FindDescendantsOfClassType(NODE_REFERENCES, rx);
    y->FindDescendantsOfClassType(NODE_REFERENCES, ry);
    // Both vectors come from the same kind of search over the paired languages, so the nodes at
    // one index belong together only if the sizes agree; hence the ASSERT before the loop.
    ASSERT_EQ(rx.size(), ry.size());
    for (size_t i = 0; i < rx.size(); ++i) {
      auto* p = static_cast<zcReferences*>(rx[i]);
      auto* q = static_cast<zcReferences*>(ry[i]);
      ASSERT_EQ(p->GetNumRefEntries(), q->GetNumRefEntries());
      for (int k = 0; k < p->GetNumRefEntries(); ++k) {
        moID e = p->GetRefEntryID(k);
        EXPECT_EQ(e, q->GetRefEntryID(k));
        EXPECT_EQ(p->GetRefType(k), q->GetRefType(k));
        // Sense references are looked up under the ID of the entry they belong to, not under index
        // k, so e from the first document is used on both sides.
        ASSERT_EQ(p->GetNumRefSenses(e), q->GetNumRefSenses(e));
        for (int n = 0; n < p->GetNumRefSenses(e); ++n) EXPECT_EQ(p->GetRefSenseID(e, n), q->GetRefSenseID(e, n));
      }
    }
  }
}

// The first line where two texts differ, both versions; empty when they are equal.
std::string FirstDifference(const std::string& a, const std::string& b) {
  // For "x\nab" and "x\nac" the loop stops at i = 3, the line feed before it is at 1, so start is
  // 2 and the result shows "ab" against "ac".
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  // Both texts must be used up to count as equal. If one is only the beginning of the other, i
  // reaches the end of the shorter one alone and a difference is reported.
  if (i == a.size() && i == b.size()) return "";
  size_t start = a.rfind('\n', i);
  start = start == std::string::npos ? 0 : start + 1;
  // On a last line without a line feed, find gives npos; npos minus start is still at least as
  // long as the rest, and substr stops at the end of the text.
  return "first: " + a.substr(start, a.find('\n', i) - start) + "\nsecond: " + b.substr(start, b.find('\n', i) - start);
}

// The build function changes a fresh fixture document before it is written. The name is turned
// into the test's name, so two cases must still differ once punctuation and spaces have become
// underscores.
struct Case {
  const char* name;
  std::function<void(zsXMLDoc&)> build;
};

const Case kCases[] = {
    {"structure only, no entries", [](zsXMLDoc&) {}},
    {"text, homonyms and incomplete entries",
     [](zsXMLDoc& d) {
       // The two texts hold the characters that XML escapes, and the two entries share one
       // headword, so only the homonym numbers, the IDs and the content tell them apart.
       zcEntry* a = d.Entry(d.en, L"bank", L"rive & <bord>");
       zcEntry* b = d.Entry(d.en, L"bank", L"banque \"x\" 'y'");
       a->SetHomNum(1);
       b->SetHomNum(2);
       b->SetIncomplete(true);
       d.Entry(d.fr, L"été", L"summer  with  spaces ");
       // U+1F600 takes four bytes in UTF-8 and, where wchar_t has 16 bits, a surrogate pair, so it
       // exercises the conversion in both directions.
       d.Entry(d.fr, L"\u4E2D\u6587 \U0001F600", L"emoji outside the basic plane");
     }},
    {"every attribute data type",
     [](zsXMLDoc& d) {
       zcEntry* e = d.Entry(d.en, L"note", L"n");
       zcNode* n = d.NewNote();
       zcElement* el = d.note;
       zcAttrList* usage = el->FindAttributeByName(L"Labels")->GetList();
       n->SetAttributeS(el->FindAttributeByName(L"Text"), L"a \"quoted\" <text> & more");
       n->SetAttributeI(el->FindAttributeByName(L"Count"), -42);
       // List attributes store the ID of an item, so the ID is fetched from the list by index
       // first; the index itself would not do as a value.
       n->SetAttributeListID(el->FindAttributeByName(L"Kind"),
                             (unsigned)el->FindAttributeByName(L"Kind")->GetList()->GetItemID(2));
       // Item 3 is added before item 0, so the values do not stand in the list's own order when
       // they are written.
       n->AddAttributeListID(el->FindAttributeByName(L"Labels"), (unsigned)usage->GetItemID(3));
       n->AddAttributeListID(el->FindAttributeByName(L"Labels"), (unsigned)usage->GetItemID(0));
       n->AddAttributeListID(el->FindAttributeByName(L"Sorted"), (unsigned)usage->GetItemID(1));
       n->SetAttributeS(el->FindAttributeByName(L"Script"), L"return a < b and c > d");
       n->SetAttributeS(el->FindAttributeByName(L"Arabic"), L"\u0643\u062A\u0627\u0628");
       n->SetAttributeS(el->FindAttributeByName(L"Fixed"), L"");
       n->AddChildLast(d.doc->AllocateTextNodeWithValue(L"note text"));
       e->GetChild(0)->AddChildLast(n);
     }},
    {"CDATA, mixed text and nested subentries",
     [](zsXMLDoc& d) {
       zcEntry* e = d.Entry(d.en, L"mixed", L"te");
       zcNode* n = d.NewNote();
       n->AddChildLast(d.doc->AllocateTextNodeWithValue(L"before "));
       zcCDATA* c = d.doc->AllocateCDataNode();
       // A CDATA section ends at the first ]]>, so this text cannot be written unchanged inside a
       // single section, yet it has to come back whole.
       c->SetText(std::wstring(L"<raw> ]]> & stuff"));
       n->AddChildLast(c);
       e->GetChild(0)->AddChildLast(n);
       zcNode* sub = d.New(ELEMID_SUBENTRY);
       sub->SetAttributeSByID(ATTRID_ENTRY_LEMMASIGN, L"mixed up");
       zcNode* s2 = d.New(ELEMID_SENSE);
       zcNode* ex = d.New(ELEMID_EXAMPLE);
       ex->SetAttributeSByID(1, L"They mixed it up.");
       ex->SetAttributeSByID(2, L"Ils l'ont confondu.");
       zcNode* def = d.New(ELEMID_DEFINITION);
       def->AddChildLast(d.doc->AllocateTextNodeWithValue(L"to confuse"));
       s2->AddChildLast(def);
       s2->AddChildLast(ex);
       sub->AddChildLast(s2);
       e->AddChildLast(sub);
     }},
    {"cross-references to entries and senses, forwards and across sections",
     [](zsXMLDoc& d) {
       zcEntry* a = d.Entry(d.en, L"aardvark", L"oryctérope");
       zcEntry* z = d.Entry(d.en, L"zebra", L"zèbre");
       zcEntry* f = d.Entry(d.fr, L"zèbre", L"zebra");
       zcDTD* dtd = d.doc->GetDTD();
       moID see = dtd->GetCrossRefTypeByName(L"see")->GetID();
       moID cmp = dtd->GetCrossRefTypeByName(L"compare")->GetID();
       auto* r = static_cast<zcReferences*>(d.New(ELEMID_REFERENCES));
       a->AddChildLast(r);
       // The first target is written after the entry that refers to it, and the third lies in the
       // other section. Together with r2, which points from f back to a, this makes a circle, so
       // no reading order has every target present before its reference.
       r->AddRefEntry(z->GetID(), see);
       r->AddRefSense(z->GetID(), z->GetChild(0)->GetID(), see);
       r->AddRefEntry(f->GetID(), cmp);
       auto* r2 = static_cast<zcReferences*>(d.New(ELEMID_REFERENCES));
       f->GetChild(0)->AddChildLast(r2);
       r2->AddRefEntry(a->GetID(), see);
     }},
    {"attribute names XML cannot carry as names",
     [](zsXMLDoc& d) {
       zcElement* el = d.note;
       zcAttrList* usage = el->FindAttributeByName(L"Labels")->GetList();
       // Not names at all, names the parser would take as namespaces or node IDs, and a name that
       // looks like the written form of another.
       const wchar_t* texts[] = {L"part of speech", L"1st", L"a:b", L"id", L"xmlns", L"a\u00D7b",
                                 L"zedralex__attr__41", L"\"<&>\"", L"xml:lang", L"xml:a:b", L"xml:"};
       std::vector<zcAttribute*> made;
       // XML names allow no spaces, quotes or angle brackets and no digit at the start, and U+00D7
       // falls in a gap between the permitted letters U+00D6 and U+00D8.
       for (const wchar_t* name : texts) made.push_back(zsXMLDoc::Attr(el, name, ATTR_CDATA, ATTRDEF_IMPLIED, L"", 0));
       zcAttribute* counted = zsXMLDoc::Attr(el, L"how many", ATTR_NDATA, ATTRDEF_VALUE, L"3", 0);
       zcAttribute* listed = zsXMLDoc::Attr(el, L"usage labels", ATTR_LISTN, ATTRDEF_IMPLIED, L"", 0);
       listed->SetList(usage);
       zcEntry* e = d.Entry(d.en, L"odd", L"names");
       zcNode* n = d.NewNote();
       // Each attribute gets its own text, "value 0" to "value 10", so two names mixed up on the
       // way would show as swapped values.
       for (size_t i = 0; i < made.size(); ++i) n->SetAttributeS(made[i], (L"value " + std::to_wstring(i)).c_str());
       // The value differs from the default of 3, so a reader that lost the attribute and fell
       // back on the default would be noticed.
       n->SetAttributeI(counted, 7);
       n->AddAttributeListID(listed, (unsigned)usage->GetItemID(1));
       e->GetChild(0)->AddChildLast(n);
     }},
    // Attribute types are known by their IDs: a renamed one is the same type, in its place.
    {"the headword attribute renamed",
     [](zsXMLDoc& d) {
       d.doc->GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN)->SetName(L"Simplified");
       d.Entry(d.en, L"\u4F60\u597D", L"hello");
       d.Entry(d.en, L"\u5317\u4EAC", L"Beijing");
     }},
    {"attribute types of the starting structure renamed, moved and deleted", zRenameMoveAndDeleteStartAttributes},
    // Structures grown from files: a child type named twice (a file whose children alternate) and
    // a section element that permits more than the entry element; two sections without a name.
    {"child relations the declarations cannot carry, sections without names",
     [](zsXMLDoc& d) {
       zcDTD* dtd = d.doc->GetDTD();
       dtd->GetElementByID(ELEMID_SENSE)->AddChildElement(dtd->GetElementByID(ELEMID_TE), CHILD_ZEROORMORE, 0);
       dtd->GetElementByID(ELEMID_SECTION)->AddChildElement(d.note, CHILD_ZEROORONE, 0);
       d.en->SetName(L"");
       d.fr->SetName(L"");
       d.Entry(d.en, L"first", L"one");
       d.Entry(d.fr, L"second", L"two");
     }},
    // Text and other nodes may stand beside the sections in the dictionary node; they keep their
    // places, and the layout between the sections adds no text.
    {"nodes and text beside the sections in the dictionary node",
     [](zsXMLDoc& d) {
       d.Entry(d.en, L"cat", L"chat");
       d.Entry(d.fr, L"chien", L"dog");
       zcElement* de = d.dict->GetElement();
       de->AddChildElement(d.note, CHILD_ZEROORMORE, 0);
       de->SetAllowPCDATA(true);
       // Permitting the note and text in the element is only half of the change: the display order
       // in each style set has to list them too.
       for (unsigned i = 0; i < d.doc->GetNumStyleSets(); ++i) {
         d.doc->GetStyleSet(i)->GetOrder()->AddElementOrderChild(de, d.note, true);
         d.doc->GetStyleSet(i)->GetOrder()->AddElementOrderPCDATA(de, true);
       }
       zcNode* note = d.NewNote();
       note->AddChildLast(d.doc->AllocateTextNodeWithValue(L"a note"));
       // With only en and fr there before, the children become note, en, fr; the text inserted at
       // 2 then falls between the sections, and the last call puts a second, empty note after fr.
       d.dict->InsertChild(0, note);
       d.dict->InsertChild(2, d.doc->AllocateTextNodeWithValue(L" between\n"));
       d.dict->AddChildLast(d.NewNote());
     }},
    // Raw tabs and line feeds in element content are layout to the reader; carriage returns there
    // and all three in attribute values are data.
    {"tabs, line feeds and carriage returns in attribute values, carriage returns in text",
     [](zsXMLDoc& d) {
       // An XML parser turns a raw carriage return into a line feed, so these survive only if they
       // are written as character references.
       zcEntry* e = d.Entry(d.en, L"lines", L"one\rtwo\r");
       zcNode* n = d.NewNote();
       // In attribute values a parser turns raw tabs and line feeds into spaces as well, so all
       // three characters need references here.
       n->SetAttributeS(d.note->FindAttributeByName(L"Text"), L"a\tb\nc\r\nd \t");
       n->AddChildLast(d.doc->AllocateTextNodeWithValue(L"\rindented"));
       e->GetChild(0)->AddChildLast(n);
     }},
};

class RoundTrip : public ::testing::TestWithParam<Case> {};

// The document is built, brought to the state a read leaves, written, read, compared and written
// again. The two preparing calls must come before the first writing, or the original could differ
// from its copy in things the reader fills in by itself.
TEST_P(RoundTrip, WriteReadCompareWriteAgain) {
  zsXMLDoc d;
  GetParam().build(d);
  zFixAutoNumbering(d.dict);  // as every load and every edit leaves them
  d.doc->CreateXMLPredefinedEntities();  // as a read of native XML gives them
  zsNativeXMLWriteOptions o;
  std::string first;
  ASSERT_TRUE(zWriteNativeXML(d.doc.get(), first, o));
  std::vector<std::wstring> errors;
  auto back = Read(first, errors);
  ASSERT_TRUE(back) << Join(errors) << first;
  // A read can return a document and still report messages, so an empty list is checked separately
  // from success.
  EXPECT_TRUE(errors.empty()) << Join(errors);
  ExpectSameDTD(d.doc->GetDTD(), back->GetDTD());
  ExpectSameStyles(d.doc.get(), back.get());
  ExpectSameTree(d.doc.get(), back.get());
  EXPECT_STREQ(d.dict->GetCopyright(), back->GetDictionary()->GetCopyright());
  EXPECT_STREQ(d.fr->GetAlphabetQuicklinks(), back->GetDictionary()->GetLanguage(1)->GetAlphabetQuicklinks());
  std::string second;
  ASSERT_TRUE(zWriteNativeXML(back.get(), second, o));
  // The second text also covers whatever the comparisons above do not look at, provided the writer
  // puts it out. Comparing through FirstDifference limits the failure message to one line of each
  // file.
  EXPECT_EQ(FirstDifference(first, second), "");
}

INSTANTIATE_TEST_SUITE_P(Documents, RoundTrip, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           std::string n;
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names: "text, homonyms" becomes "text__homonyms". The cast is needed
                           // because isalnum is undefined for negative char values.
                           for (const char* p = info.param.name; *p; ++p) n += isalnum((unsigned char)*p) ? *p : '_';
                           return n;
                         });

TEST(NativeXMLMerge, MergeTakesNewIDsAndRemapsReferences) {
  zsXMLDoc src;
  zcEntry* a = src.Entry(src.en, L"alpha", L"a");
  zcEntry* b = src.Entry(src.en, L"beta", L"b");
  auto* r = static_cast<zcReferences*>(src.New(ELEMID_REFERENCES));
  a->AddChildLast(r);
  // Only a sense reference is added, yet one referenced entry is expected after the merge: a sense
  // reference counts its entry too.
  r->AddRefSense(b->GetID(), b->GetChild(0)->GetID(), 1);
  std::string xml;
  ASSERT_TRUE(zWriteNativeXML(src.doc.get(), xml));

  // The target already holds nodes with the same IDs: everything merged gets fresh IDs.
  std::vector<std::wstring> errors;
  auto target = Read(xml, errors);
  ASSERT_TRUE(target);
  zsNativeXMLReadRequest req;
  req.pDoc = target.get();
  req.eMode = zeNativeXMLMode::Merge;
  req.pErrors = &errors;
  // The same text is read a second time into the document it already filled, so each ID in it is
  // taken. The two entries there and the two merged ones make the four expected below.
  ASSERT_EQ(zReadNativeXMLText(req, xml), 0) << Join(errors);
  zcLanguage* en = target->GetDictionary()->GetLanguage(0);
  ASSERT_EQ(en->GetNumEntries(), 4);
  std::vector<zcNode*> dups;
  target->FindDuplicateIDs(dups);
  EXPECT_TRUE(dups.empty());
  // Each alpha refers to its own beta and that beta's sense.
  for (zcEntry* alpha : en->FindEntries(L"alpha")) {
    auto* refs = static_cast<zcReferences*>(alpha->GetNthChildOfClassType(NODE_REFERENCES, 0));
    ASSERT_TRUE(refs);
    ASSERT_EQ(refs->GetNumRefEntries(), 1);
    zcEntry* beta = refs->GetRefEntry(0);
    ASSERT_TRUE(beta);
    EXPECT_STREQ(beta->GetLemmaSign(), L"beta");
    // The sense ID must have been changed along with the entry ID; a reference left with the old
    // sense ID would name a sense of the other beta.
    EXPECT_EQ(refs->GetRefSenseID(beta->GetID(), 0), beta->GetChild(0)->GetID());
  }
  // If the search found no alpha, the loop above would pass without checking anything; this count
  // rules that out.
  EXPECT_EQ(en->FindEntries(L"alpha").size(), 2u);
  EXPECT_NE(en->FindEntries(L"beta")[0]->GetID(), en->FindEntries(L"beta")[1]->GetID());
}

// The structure goes through a stream in two parts, header then body, and is loaded into a second
// document in the same order. The body loader takes the version and flag variables that were
// passed to the header loader, and continues in the same stream.
TEST(NativeXMLStructure, TemplateStreamCarriesStructureUsersAndSorting) {
  zsXMLDoc d;
  d.doc->GetUserManager()->SetHashIterations(1000);
  ASSERT_TRUE(d.doc->GetUserManager()->AddUser(L"ann", L"s3cret", L"Ann", L""));
  zcMemoryOutStream out;
  ASSERT_TRUE(Save_DTDAndStylesHeader(d.doc.get(), out));
  ASSERT_TRUE(Save_DTDAndStyles(out, d.doc.get()));
  EXPECT_EQ(out.GetString().substr(0, 5), "ZDDTD");
  EXPECT_EQ(out.GetString().find("s3cret"), std::string::npos);

  zcDocument fresh;
  fresh.CreateDoc(L"Zedra");
  zcMemoryInStream in(out.GetString());
  int version = 0;
  bool flag = true;
  // These loaders report failure by a negative value, whereas zReadNativeXMLText succeeds only
  // with 0.
  ASSERT_GE(Load_DTDAndStylesHeader(&fresh, in, version, flag), 0);
  EXPECT_EQ(version, ZDDTD_VERSION);
  std::vector<std::wstring> errors;
  ASSERT_GE(Load_DTDAndStyles(in, &fresh, version, flag, &errors), 0) << Join(errors);
  ExpectSameDTD(d.doc->GetDTD(), fresh.GetDTD());
  ExpectSameStyles(d.doc.get(), &fresh);
  // The stream carries no entries, so the loaded document has a structure but no dictionary node.
  EXPECT_EQ(fresh.GetDictionary(), nullptr);
  ASSERT_TRUE(fresh.GetUserManager()->FindUserByName(L"ann"));
  // The password is not in the stream as plain text, so this passes only if the stored form and
  // what is needed to check it arrived together.
  EXPECT_TRUE(fresh.GetUserManager()->FindUserByName(L"ann")->CheckPassword(L"s3cret"));
  ASSERT_EQ(fresh.GetNumSortMethods(), d.doc->GetNumSortMethods());
}

TEST(NativeXMLStructure, HeaderRefusesForeignAndNewerFiles) {
  zcDocument doc;
  struct Row {
    const char* what;
    // The rows hold zero bytes, so the strings are built with an explicit length; from a plain
    // literal std::string would stop at the first zero. The ten bytes are five letters and five
    // more, and the truncated row ends after six.
    std::string bytes;
  } rows[] = {
      {"empty", ""},
      {"foreign magic", std::string("XXDTD\x01\0\0\0\0", 10)},
      {"newer version", std::string("ZDDTD\x63\0\0\0\0", 10)},
      {"truncated", std::string("ZDDTD\x01", 6)},
  };
  for (auto& r : rows) {
    zcMemoryInStream in(r.bytes);
    int v = 0;
    bool f = false;
    EXPECT_LT(Load_DTDAndStylesHeader(&doc, in, v, f), 0) << r.what;
  }
  // A body length that lies about the bytes left.
  std::string lying("ZDDTD\x01\0\0\0\0\xff\xff\0\0<", 15);
  zcMemoryInStream in(lying);
  int v = 0;
  bool f = false;
  // The header alone is acceptable and must pass. Only the body loader meets the length, which
  // asks for far more than the single "<" that follows, and it has to refuse instead of reading
  // past the end.
  ASSERT_GE(Load_DTDAndStylesHeader(&doc, in, v, f), 0);
  EXPECT_LT(Load_DTDAndStyles(in, &doc, v, f, nullptr), 0);
}

// XML 1.0 cannot carry the other control characters in any form: the native file leaves them out
// and stays readable by any XML parser; everything around them is kept.
TEST(NativeXMLText, ControlCharactersAreLeftOutAndTheFileStaysReadable) {
  zsXMLDoc d;
  // The characters are listed one by one because in a literal like L"\x01b" the b would be read as
  // a further hex digit and give the single character 0x1B.
  const std::wstring withControls = {L'a', wchar_t(1), L'b', wchar_t(0x1B), L' ', L'c'};
  zcEntry* e = d.Entry(d.en, withControls.c_str(), L"sense");
  zcNode* n = d.NewNote();
  n->SetAttributeS(d.note->FindAttributeByName(L"Text"), withControls.c_str());
  n->AddChildLast(d.doc->AllocateTextNodeWithValue(withControls.c_str()));
  e->GetChild(0)->AddChildLast(n);
  std::string file;
  ASSERT_TRUE(zWriteNativeXML(d.doc.get(), file, zsNativeXMLWriteOptions()));
  EXPECT_EQ(file.find('\x01'), std::string::npos);
  EXPECT_EQ(file.find("&#1;"), std::string::npos);
  std::vector<std::wstring> errors;
  auto back = Read(file, errors);
  ASSERT_TRUE(back) << Join(errors);
  zcLanguage* en = back->GetDictionary()->GetLanguage(0);
  ASSERT_EQ(en->GetNumChildren(), 1);
  zcNode* entry = en->GetChild(0);
  // The control characters are dropped, not replaced: a, 1, b, 0x1B, space, c leaves "ab c", where
  // the one space is the original one.
  EXPECT_STREQ(static_cast<zcEntry*>(entry)->GetLemmaSign(), L"ab c");
  // The note was appended to the sense after the children that Entry made, so it is the last child
  // and not the first.
  zcNode* note = entry->GetChild(0)->GetChild(entry->GetChild(0)->GetNumChildren() - 1);
  // The attribute type must come from the DTD of the document that was read; the objects in d
  // belong to another document.
  EXPECT_STREQ(note->GetAttributeS(back->GetDTD()->FindElementByName(L"Note")->FindAttributeByName(L"Text")), L"ab c");
  ASSERT_EQ(note->GetNumChildren(), 1);
  EXPECT_EQ(static_cast<zcText*>(note->GetChild(0))->GetText(), L"ab c");
}

// Typed text that did not parse is an error node holding the text: the file keeps that text as
// escaped text, so nothing typed is lost and the written file reads as the typed characters.
TEST(NativeXMLText, TextThatDidNotParseIsWrittenAsTyped) {
  zsXMLDoc d;
  zcEntry* e = d.Entry(d.en, L"bank", L"");
  zcNode* te = e->GetChild(0)->GetChild(0);
  // The error node has to be the only content, since the check after the read expects exactly one
  // child here.
  te->DeleteAllChildren();
  zcErrorNode* broken = d.doc->AllocateErrorNode();
  broken->SetErrorType(PARSEERROR_UNESCAPEDLT);
  broken->SetErrorText(L"money <b>box & co");
  broken->SetErrorSuggestion(L"line 1, column 14: end tag missing");
  te->AddChildLast(broken);
  std::string file;
  ASSERT_TRUE(zWriteNativeXML(d.doc.get(), file, zsNativeXMLWriteOptions()));
  EXPECT_NE(file.find("money &lt;b&gt;box &amp; co"), std::string::npos) << file;
  std::vector<std::wstring> errors;
  auto back = Read(file, errors);
  ASSERT_TRUE(back) << Join(errors);
  zcNode* backTE = back->GetDictionary()->GetLanguage(0)->GetChild(0)->GetChild(0)->GetChild(0);
  // The text comes back as one text node: the error type and the suggestion are not part of what
  // is checked, only the typed characters are.
  ASSERT_EQ(backTE->GetNumChildren(), 1);
  EXPECT_EQ(static_cast<zcText*>(backTE->GetChild(0))->GetText(), L"money <b>box & co");
}

// Tabs, line breaks and spaces at the edges of texts come back from a written file as they were,
// and a second writing gives the same file.
class NativeXMLSpacedText : public ::testing::TestWithParam<zsSpacedText> {};

TEST_P(NativeXMLSpacedText, SurvivesWriteAndRead) {
  zsXMLDoc d;
  zPutSpacedText(d, GetParam().value);
  zFixAutoNumbering(d.dict);
  d.doc->CreateXMLPredefinedEntities();
  std::string first;
  ASSERT_TRUE(zWriteNativeXML(d.doc.get(), first, zsNativeXMLWriteOptions()));
  std::vector<std::wstring> errors;
  auto back = Read(first, errors);
  ASSERT_TRUE(back) << Join(errors);
  EXPECT_TRUE(errors.empty()) << Join(errors);
  // Both sides go through the same getter, so the copy is measured against what the original
  // document really holds after the preparing calls and not against the raw parameter.
  EXPECT_EQ(zGetSpacedText(back.get()), zGetSpacedText(d.doc.get()));
  std::string second;
  ASSERT_TRUE(zWriteNativeXML(back.get(), second, zsNativeXMLWriteOptions()));
  EXPECT_EQ(FirstDifference(first, second), "");
}

// The names are taken over unchanged, so entries in kSpacedTexts need distinct names made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Texts, NativeXMLSpacedText, ::testing::ValuesIn(kSpacedTexts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
