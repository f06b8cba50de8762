/*
 * Exercises how a node stores attribute values and how an entry's content is read from and written
 * to XML text. zsXMLDoc extends the fixture document's Sense element with text, number and list
 * attributes, and the tests build a document of that kind for themselves. The value tests set a
 * value through one rendering (display, raw IDs, typed getters) and read it back through another.
 * The XML tests parse into an entry, generate text from it and parse that again, or check that a
 * rejected text leaves the document as it was. Parse failures are read from zGetLastParseError,
 * which reflects the latest ParseXML call, so it has to be read before the next parse.
 */
#include <gtest/gtest.h>

#include "model_fixture.h"
#include "quendle/model/attrdisplay.h"
#include "quendle/text/utf.h"

namespace {

// A definition with one attribute of every data type on the sense element.
struct zsXMLDoc : zsBilingual {
  // usage and domains draw on the same list object but differ in type: usage keeps items in the
  // order given, domains in list order. An item added through one is therefore in the list of the
  // other too.
  zcAttribute *note, *level, *pos, *usage, *domains;
  zsXMLDoc() {
    zcDTD* dtd = doc->GetDTD();
    zcElement* sense = dtd->GetElementByID(ELEMID_SENSE);
    // Builds an attribute completely, with ID, type, default and list, before it joins the
    // element. The defaults of the last three parameters give an implied attribute with no list
    // and an empty default text.
    auto add = [&](const wchar_t* name, zeType t, zcAttrList* list = nullptr, zeDefaultType def = ATTRDEF_IMPLIED,
                   const wchar_t* d = L"") {
      zcAttribute* a = new zcAttribute(sense);
      a->SetID(dtd->AssignTypeID());
      a->SetName(name);
      a->SetType(t);
      a->SetDefaultType(def);
      a->SetDefault(d);
      a->SetList(list);
      sense->AddAttribute(a);
      return a;
    };
    // The list and its items take their IDs from the same AssignListID counter. The tests look
    // these IDs up at run time instead of writing them as constants.
    zcAttrList* posList = new zcAttrList(L"POS");
    posList->SetID(dtd->AssignListID());
    for (const wchar_t* t : {L"noun", L"verb", L"adj"}) posList->AddListItem((int)dtd->AssignListID(), t, true);
    dtd->AddAttrListLoad(posList);
    zcAttrList* usageList = new zcAttrList(L"Usage");
    usageList->SetID(dtd->AssignListID());
    // The item "rare, old" contains a comma, so a text that names it can't use "," as its
    // separator. The tests pass " | " or the list separator entity for it.
    for (const wchar_t* t : {L"formal", L"slang", L"rare, old"}) usageList->AddListItem((int)dtd->AssignListID(), t, true);
    dtd->AddAttrListLoad(usageList);
    note = add(L"Note", ATTR_CDATA);
    level = add(L"Level", ATTR_NDATA, nullptr, ATTRDEF_VALUE, L"3");
    pos = add(L"POS", ATTR_LIST, posList, ATTRDEF_VALUE, L"noun");
    usage = add(L"Usage", ATTR_LISTN, usageList);
    domains = add(L"Sorted", ATTR_LISTNS, usageList);
    // The XML tests put text directly inside Sense, as in <Sense>text</Sense>.
    dtd->GetElementByID(ELEMID_SENSE)->SetAllowPCDATA(true);
  }
};

TEST(ModelValues, DisplayValuesAreAppendedAfterWhatTheBufferHolds) {
  zsXMLDoc d;
  zcDTD* dtd = d.doc->GetDTD();
  zcElement* sense = dtd->GetElementByID(ELEMID_SENSE);
  // This attribute joins the element before the loop allocates its nodes. A node that already
  // exists has to be told of a new attribute through AttributeInserted, as a later test does.
  zcAttribute* fixed = new zcAttribute(sense);
  fixed->SetID(dtd->AssignTypeID());
  fixed->SetName(L"Register");
  fixed->SetType(ATTR_CDATA);
  fixed->SetDefaultType(ATTRDEF_FIXED);
  fixed->SetDefault(L"\u03b3\u03c1\u03b1\u03c0\u03c4\u03cc");
  sense->AddAttribute(fixed);
  // Belongs to the entry element, so a sense node has no value for it. The expected rendering is
  // empty text, with no failure.
  const zcAttribute* ofEntry = dtd->GetElementByID(ELEMID_ENTRY)->FindAttributeByID(ATTRID_ENTRY_ETYMOLOGY);
  const std::wstring mixed = L"\u03bb\u03cc\u03b3\u03bf\u03c2 " + std::wstring(40, L'\u6c49');
  // One row per value. With set null the node keeps what it was allocated with, so the expected
  // text comes from the definition: "noun" for pos, nothing for note.
  struct Case {
    const zcAttribute* attr;
    const wchar_t* set;  // through the display rendering, with sep; null: left as made
    const wchar_t* sep;
    std::wstring appended;
  } cases[] = {
      {d.note, nullptr, nullptr, L""},
      {d.note, L"short", nullptr, L"short"},
      {d.note, mixed.c_str(), nullptr, mixed},
      {d.level, L"42", nullptr, L"42"},
      {d.pos, nullptr, nullptr, L"noun"},
      {d.usage, L"slang | rare, old", L" | ", L"slang | rare, old"},
      {d.usage, L"formal, slang", nullptr, L"formal,slang"},
      {d.usage, L"", nullptr, L""},
      {fixed, nullptr, nullptr, L"\u03b3\u03c1\u03b1\u03c0\u03c4\u03cc"},
      {ofEntry, nullptr, nullptr, L""},  // an attribute of another element type
  };
  for (const Case& c : cases) {
    zcNode* s = d.doc->AllocateElementByID(ELEMID_SENSE);
    if (c.set) {
      // The setter gets an explicit "," where the row has no separator, while the rendering calls
      // below get the null itself and must fall back to ",". So "formal, slang" goes in and
      // "formal,slang" comes out, without the space.
      ASSERT_TRUE(s->SetAttributeDisplayByString(c.attr, c.set, false, c.sep ? c.sep : L",")) << zToUTF8(c.set);
    }
    // The buffer starts non-empty so that a rendering that overwrites it shows up: "noun" must
    // give "pre|noun".
    std::wstring out = L"pre|";
    zAppendAttributeDisplay(out, s, c.attr, c.sep);
    EXPECT_EQ(out, L"pre|" + c.appended) << zToUTF8(c.appended);
    // The function that returns a string must agree with the one that appends.
    EXPECT_EQ(s->GetAttributeDisplayAsString(c.attr, c.sep), c.appended) << zToUTF8(c.appended);
    zDeleteTree(s);
  }
}

TEST(ModelValues, EveryDataTypeWithDefaultsAndRenderings) {
  zsXMLDoc d;
  zcNode* s = d.doc->AllocateElementByID(ELEMID_SENSE);
  // Defaults come from the definition.
  EXPECT_EQ(s->GetAttributeI(d.level), 3);
  // An unset list attribute gives the text of its default item, and an unset text attribute gives
  // an empty string, not null.
  EXPECT_STREQ(s->GetAttributeS(d.pos), L"noun");
  EXPECT_STREQ(s->GetAttributeS(d.note), L"");

  struct Case {
    zcAttribute* attr;
    const wchar_t* display;  // set through the display rendering
    const wchar_t* deprecated;
    const wchar_t* raw;      // with "," between list IDs
    bool ok;
  };
  zcAttrList* u = d.usage->GetList();
  // Item IDs are assigned at run time, so the expected raw texts are put together from them. The
  // indexes follow the order in which the fixture added the items: formal, slang, "rare, old".
  std::wstring formal = std::to_wstring(u->GetItemID(0)), slang = std::to_wstring(u->GetItemID(1)),
               rare = std::to_wstring(u->GetItemID(2));
  std::wstring rawTwo = slang + L"," + formal;
  std::wstring rawSorted = formal + L"," + slang;
  // The rows run in order on one node. "forty" expects 42 because the row before it stored 42, so
  // these two can't be swapped or separated.
  const Case cases[] = {
      {d.note, L"a \"quoted\" <note> & more", L"a \"quoted\" <note> & more", L"a \"quoted\" <note> & more", true},
      {d.level, L"42", L"42", L"42", true},
      {d.level, L"forty", L"42", L"42", false},  // refused, value kept
      {d.pos, L"verb", L"verb", nullptr, true},
      {d.usage, L"slang, formal", L"slang,formal", rawTwo.c_str(), true},
      {d.domains, L"slang,formal", L"formal,slang", rawSorted.c_str(), true},  // kept in list order
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s->SetAttributeDisplayByString(c.attr, c.display, false), c.ok) << c.display;
    EXPECT_EQ(s->GetAttributeDeprecatedAsString(c.attr), c.deprecated) << c.display;
    // A null raw skips this check, as for pos, whose item ID isn't looked up above.
    if (c.raw) {
      EXPECT_EQ(s->GetAttributeRawAsString(c.attr), c.raw) << c.display;
    }
  }
  // Unknown list texts: dropped, or added to the list when asked.
  EXPECT_FALSE(s->SetAttributeDisplayByString(d.usage, L"formal,poetic", false));
  // A false result doesn't mean that nothing was stored: the known item "formal" is set and only
  // "poetic" is left out. This differs from the number attribute, which keeps its old value when
  // it refuses a text.
  EXPECT_EQ(s->GetAttributeDeprecatedAsString(d.usage), L"formal");
  EXPECT_TRUE(s->SetAttributeDisplayByString(d.usage, L"formal,poetic", true));
  EXPECT_EQ(s->GetAttributeDeprecatedAsString(d.usage, L";"), L"formal;poetic");
  EXPECT_NE(u->FindByText(L"poetic"), 0u);
  // Raw form round trip with the database separator; unknown IDs dropped on request.
  std::wstring raw = s->GetAttributeRawAsString(d.usage, ZD_RAW_LIST_SEPARATOR);
  zcNode* t = d.doc->AllocateElementByID(ELEMID_SENSE);
  // Writing and reading must use the same separator. The nodes are compared by their ID vectors,
  // so order counts as well as content.
  EXPECT_TRUE(t->SetAttributeRawByString(d.usage, raw.c_str(), true, ZD_RAW_LIST_SEPARATOR));
  EXPECT_EQ(t->GetAttributeListN(d.usage), s->GetAttributeListN(d.usage));
  // The unknown ID is dropped and the call reports false, but the old list isn't kept: the value
  // ends up empty. The toggles below start from that empty list.
  EXPECT_FALSE(t->SetAttributeRawByString(d.usage, L"999999", true));
  EXPECT_TRUE(t->GetAttributeListN(d.usage).empty());
  // List item toggles and the node's own list.
  unsigned slangID = u->FindByText(L"slang");
  // The toggle returns the state after the call: true here because slang was absent and is added,
  // false further down because it is present and is removed.
  EXPECT_TRUE(t->ToggleAttributeListID(d.usage, slangID));
  EXPECT_TRUE(t->HasAttributeListID(d.usage, slangID));
  // EditAttributeListN gives access to the node's stored vector, so the pushed ID counts at once
  // and the size becomes 2.
  t->EditAttributeListN(d.usage)->push_back((int)u->FindByText(L"formal"));
  EXPECT_EQ(t->GetAttributeListN(d.usage).size(), 2u);
  EXPECT_FALSE(t->ToggleAttributeListItem(d.usage, L"slang"));
  // These nodes were allocated but never attached to a parent here, so the test deletes them
  // itself.
  delete s;
  delete t;
}

TEST(ModelValues, ValuesFollowTheElementsAttributeList) {
  zsXMLDoc d;
  zcNode* s = d.doc->AllocateElementByID(ELEMID_SENSE);
  s->SetAttributeS(d.note, L"kept");
  zcElement* sense = d.doc->GetDTD()->GetElementByID(ELEMID_SENSE);
  zcAttribute* extra = new zcAttribute(sense);
  extra->SetID(d.doc->GetDTD()->AssignTypeID());
  extra->SetName(L"Extra");
  extra->SetDefaultType(ATTRDEF_VALUE);
  extra->SetDefault(L"x");
  // A node's values go by attribute position, so each change to the element's list is followed by
  // the matching call on the node. Without it, values would be read from the wrong position.
  sense->InsertAttribute(0, extra);
  s->AttributeInserted(0, extra);
  EXPECT_EQ(s->GetNumAttributes(), sense->GetNumAttributes());
  EXPECT_STREQ(s->GetAttributeS(extra), L"x");
  EXPECT_STREQ(s->GetAttributeS(d.note), L"kept");
  // Read after the insertion, which moved note up by one. The swap then puts note at 0 and extra
  // at this index.
  int noteIndex = d.note->GetAttributeIndex();
  sense->SwopAttributes(0, noteIndex);
  s->AttributesSwopped(0, noteIndex);
  EXPECT_STREQ(s->GetAttributeS(d.note), L"kept");
  int extraIndex = extra->GetAttributeIndex();
  // Here the node is told first, while the definition still has the attribute. The index is saved
  // beforehand so that both calls use the same position.
  s->AttributeDeleted(extraIndex);
  sense->DeleteAttribute(extraIndex);
  EXPECT_EQ(s->GetNumAttributes(), sense->GetNumAttributes());
  EXPECT_STREQ(s->GetAttributeS(d.note), L"kept");
  // Changing a text attribute to a list keeps the value as a list item.
  s->SetAttributeS(d.note, L"verb");
  // The list is set before the conversion, which needs it to find the item for the text "verb".
  // The attribute's own type changes last, so the node converts while the definition still
  // describes the old text value.
  d.note->SetList(d.pos->GetList());
  s->ChangeAttributeType(d.note->GetAttributeIndex(), ATTR_LIST, ATTRDEF_IMPLIED, L"");
  d.note->SetType(ATTR_LIST);
  EXPECT_STREQ(s->GetAttributeS(d.note), L"verb");
  delete s;
}

// Parses the content into a fresh entry, writes it back and parses that again.
TEST(ModelXML, RoundTripOfAnyTree) {
  zsXMLDoc d;
  zcEntry* target = d.Add(d.en, L"target");
  zcEntry* e = d.Add(d.en, L"word");
  // The reference cases need the ID of an entry that exists in this document, so it is built into
  // their XML at run time.
  std::wstring targetID = std::to_wstring(target->GetID());
  // "]]>" can't stand inside one CDATA section, so the third case splits it over two: "<raw> & ]]"
  // and "> stuff" together hold "<raw> & ]]> stuff". The list separator entity stands between
  // items, since "rare, old" has a comma of its own.
  const std::wstring cases[] = {
      L"<Sense Note=\"plain\">text</Sense>",
      L"<Sense Note=\"a &amp; b &lt;c&gt; &quot;d&quot;\">x &amp; y &lt; z</Sense>",
      L"<Sense>one<![CDATA[<raw> & ]]]]><![CDATA[> stuff]]>two</Sense>",
      L"<Sense Note=\"\U0001F600 \U0001D11E\">non-BMP \U00020000 and \u00E9</Sense>",
      L"<Sense Usage=\"slang&zedralex__list__seperator;rare, old\" POS=\"adj\" Level=\"7\"></Sense>",
      L"<Sense Sorted=\"formal&zedralex__list__seperator;slang\"><TE>a</TE><TE>b</TE></Sense>",
      L"<References><_ref entry=\"" + targetID + L"\" type=\"2\"/></References>",
      L"<Sense>&nbsp;&#x1F600;&#65;</Sense>",
      L"<Sense><Definition Text=\"t\">def</Definition><Example Sentence=\"s\" Translation=\"v\"></Example></Sense>",
  };
  for (const std::wstring& xml : cases) {
    ASSERT_TRUE(e->ParseXML(xml, d.doc.get())) << zGetLastParseError().sText;
    // The source text isn't compared with the output, because the writer may use another form for
    // the same content, such as a character in place of &#65;. The check is that the generated
    // text reproduces itself once it is parsed again.
    std::wstring once = e->GenerateXMLChildren(false, true);
    ASSERT_TRUE(e->ParseXML(once, d.doc.get())) << zGetLastParseError().sText;
    EXPECT_EQ(e->GenerateXMLChildren(false, true), once);
    // With IDs the tree comes back with the same IDs.
    std::wstring withIDs = e->GenerateXML();
    ASSERT_TRUE(e->ParseXML(withIDs, d.doc.get()));
    EXPECT_EQ(e->GenerateXML(), withIDs);
  }
  // Parsed values and classes.
  ASSERT_TRUE(e->ParseXML(L"<Sense>a<![CDATA[<b>]]></Sense>", d.doc.get()));
  zcNode* sense = e->GetChild(0);
  // Text and CDATA stay separate children even when they touch, so CDATA can be written back as
  // CDATA.
  ASSERT_EQ(sense->GetNumChildren(), 2);
  EXPECT_EQ(sense->GetChild(0)->GetClassType(), NODE_TEXTNODE);
  EXPECT_EQ(sense->GetChild(1)->GetClassType(), NODE_CDATA);
  EXPECT_EQ(static_cast<zcText*>(sense->GetChild(1))->GetText(), L"<b>");
  ASSERT_TRUE(e->ParseXML(L"<Sense Note=\"\U0001F600\">\U0001D11E</Sense>", d.doc.get()));
  EXPECT_STREQ(e->GetChild(0)->GetAttributeS(d.note), L"\U0001F600");
  EXPECT_EQ(static_cast<zcText*>(e->GetChild(0)->GetChild(0))->GetText(), L"\U0001D11E");
  ASSERT_TRUE(e->ParseXML(L"<References><_ref entry=\"" + targetID + L"\" type=\"2\"/></References>", d.doc.get()));
  zcReferences* r = static_cast<zcReferences*>(e->GetChild(0));
  EXPECT_EQ(r->GetRefEntry(0), target);
  std::vector<zcReferences*> referrers;
  LemmaFindReferrers(target, referrers);
  // The loop above parsed the same reference into this entry several times. Just the current node
  // may be listed, so replaced content must no longer count as a referrer.
  EXPECT_EQ(referrers, std::vector<zcReferences*>{r});
}

TEST(ModelXML, ControlCharactersAndLineEndsSurviveTheFragmentText) {
  zsXMLDoc d;
  zcEntry* e = d.Add(d.en, L"word");
  // Listed character by character because in a literal the escape \x01 followed by b would be read
  // as the single value 0x1B.
  const std::wstring note = {L'a', wchar_t(1), L'b', L'\t', L'c', L'\r', L'd', L'\n', L'e'};
  const std::wstring text = {L'x', wchar_t(2), L'\r', L'\n', L'\t', L'y', wchar_t(0x1F)};
  ASSERT_TRUE(e->ParseXML(L"<Sense Note=\"a&#1;b&#9;c&#13;d&#10;e\">x&#2;&#13;\n\ty&#31;</Sense>", d.doc.get()))
      << zGetLastParseError().sText;
  // The first pass checks the hand-written XML, the second the text that the writer produced from
  // it.
  for (int pass = 0; pass < 2; ++pass) {
    zcNode* sense = e->GetChild(0);
    ASSERT_NE(sense, nullptr);
    EXPECT_EQ(std::wstring(sense->GetAttributeS(d.note)), note) << "pass " << pass;
    ASSERT_EQ(sense->GetNumChildren(), 1);
    EXPECT_EQ(static_cast<zcText*>(sense->GetChild(0))->GetText(), text) << "pass " << pass;
    // Written and read back: nothing lost, and written in one form.
    std::wstring written = e->GenerateXMLChildren(false, true);
    // Inside an attribute value, tab, CR and LF are written as references, because an XML parser
    // turns literal ones into spaces. In element text, LF and tab stay literal and CR is still a
    // reference, since line-end handling would change a bare one.
    EXPECT_NE(written.find(L"Note=\"a&#1;b&#9;c&#13;d&#10;e\""), std::wstring::npos) << written;
    EXPECT_NE(written.find(L">x&#2;&#13;\n\ty&#31;<"), std::wstring::npos) << written;
    ASSERT_TRUE(e->ParseXML(written, d.doc.get())) << zGetLastParseError().sText;
  }
}

TEST(ModelXML, KeepsIDsAndAssignsNewOnesForTakenIDs) {
  zsXMLDoc d;
  zcEntry* a = d.Add(d.en, L"a");
  zcEntry* b = d.Add(d.en, L"b");
  moID senseOfA = a->GetChild(0)->GetID();
  // A fresh ID is kept; an ID that another entry's node holds is replaced by a new one.
  ASSERT_TRUE(b->ParseXML(L"<Sense id=\"5000\"></Sense><Sense id=\"" + std::to_wstring(senseOfA) + L"\"></Sense>", d.doc.get()));
  EXPECT_EQ(b->GetChild(0)->GetID(), 5000u);
  EXPECT_NE(b->GetChild(1)->GetID(), senseOfA);
  EXPECT_EQ(d.doc->FindNodeByID(senseOfA), a->GetChild(0));
  EXPECT_EQ(d.doc->FindNodeByID(5000), b->GetChild(0));
  // Parsing the entry's own form (its tag and ID) sets its attributes and content.
  std::wstring own = L"<Lemma id=\"" + std::to_wstring(b->GetID()) + L"\" LemmaSign=\"b\" HomNum=\"0\" Incomplete=\"1\"><Sense id=\"5000\"></Sense></Lemma>";
  ASSERT_TRUE(b->ParseXML(own, d.doc.get())) << zGetLastParseError().sText;
  EXPECT_TRUE(b->IsIncomplete());
  EXPECT_EQ(b->GetNumChildren(), 1);
  EXPECT_EQ(b->GetChild(0)->GetID(), 5000u);
}

// A text that must be refused, with the expected error code and the zero-based character offset
// from the start of the text.
struct BadXML {
  const wchar_t* xml;
  unsigned code;
  size_t offset;
};

TEST(ModelXML, MalformedTextGivesItsCodeAndPositionAndChangesNothing) {
  zsXMLDoc d;
  zcEntry* e = d.Add(d.en, L"stable", L"vas");
  // An unclosed tag is reported at its opening tag, a stray end tag at the end tag itself. Most
  // attribute errors point to the start of the attribute, 7 after "<Sense ", while a repeated one
  // points to the second occurrence, 16, and some quotation errors to the exact character, such as
  // 12 or 14.
  const BadXML cases[] = {
      {L"<Sense>text", PARSEERROR_UNMATCHEDTAG, 0},
      {L"<Sense></TE>", PARSEERROR_UNMATCHEDENDTAG, 7},
      {L"<Sense><TE>x</Sense>", PARSEERROR_UNMATCHEDENDTAG, 12},
      {L"<Nope></Nope>", PARSEERROR_INVALIDTAGNAME, 0},
      {L"<Sense Bogus=\"1\"/>", PARSEERROR_UNKNOWNATTRIBUTE, 7},
      {L"<Sense Note=\"a\" Note=\"b\"/>", PARSEERROR_ATTRIBUTEREPEATED, 16},
      {L"<Sense Note\"a\"/>", PARSEERROR_MISSINGEQUALS, 7},
      {L"<Sense =\"a\"/>", PARSEERROR_MISSINGATTRIBUTENAME, 7},
      {L"<Sense \"a\"/>", PARSEERROR_MISSINGATTRIBUTENAMEANDEQUALS, 7},
      {L"<Sense Note=/>", PARSEERROR_MISSINGATTRIBUTEVALUE, 7},
      {L"<Sense Note=a/>", PARSEERROR_MISSINGQUOTATIONBEFOREATTRIBUTEVALUE, 12},
      {L"<Sense Note=\"a/>", PARSEERROR_MISSINGQUOTATIONAFTERATTRIBUTEVALUE, 7},
      {L"<Sense Note=\"a\"b\"/>", PARSEERROR_QUOTATIONWITHINATTRIBUTEVALUE, 14},
      {L"<Sense Level=\"many\"/>", PARSEERROR_INVALIDATTRIBUTEVALUE, 7},
      {L"<Sense POS=\"pronoun\"/>", PARSEERROR_INVALIDATTRIBUTEVALUE, 7},
      {L"<Sense id=\"x1\"/>", PARSEERROR_INVALIDID, 7},
      {L"<Sense>a &bogus; b</Sense>", PARSEERROR_INVALIDREFERENCE, 9},
      {L"<Sense>a & b</Sense>", PARSEERROR_INVALIDREFERENCE, 9},
      {L"<Sense>1 < 2</Sense>", PARSEERROR_UNESCAPEDLT, 9},
      {L"<Sense>a </ b</Sense>", PARSEERROR_UNESCAPEDLTSLASH, 9},
      {L"<Sense></Sense x>", PARSEERROR_INVALIDENDTAG, 7},
      {L"<>", PARSEERROR_MISSINGTAGNAME, 0},
      {L"<Sense>\n  <TE>\n  </Sense>", PARSEERROR_UNMATCHEDENDTAG, 17},
  };
  // The snapshot covers the whole document, not just the entry. The index count also catches nodes
  // that a failed parse created and left registered, which the generated XML wouldn't show.
  std::wstring before = d.doc->GetDocumentRoot()->GenerateXML();
  size_t indexed = d.doc->GetNumIndexedNodes();
  for (const BadXML& c : cases) {
    EXPECT_FALSE(e->ParseXML(c.xml, d.doc.get())) << c.xml;
    const zsParseError& err = zGetLastParseError();
    EXPECT_EQ(err.nType, c.code) << c.xml << ": " << err.sText;
    EXPECT_EQ(err.nOffset, c.offset) << c.xml;
    EXPECT_EQ(d.doc->GetDocumentRoot()->GenerateXML(), before) << c.xml;
    EXPECT_EQ(d.doc->GetNumIndexedNodes(), indexed) << c.xml;
  }
  // Line and column of the last case: line 3, column 3.
  EXPECT_EQ(zGetLastParseError().nLine, 3);
  EXPECT_EQ(zGetLastParseError().nColumn, 3);
  EXPECT_FALSE(zGetErrorText(PARSEERROR_UNMATCHEDENDTAG).empty());
}

}  // namespace
