// Node streams read back into the same nodes, and damaged or hostile streams are refused cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "quendle/model/clone.h"
#include "quendle/model/numbering.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/storage/nodestream.h"
#include "quendle/text/format.h"
#include "quendle/text/serialise.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"
#include "tests/quendle/xml/xml_fixture.h"

namespace {

// A dictionary with two entries: "rich" uses every node kind and attribute data type and refers to
// "target" and one of its senses.
struct StreamDoc : zsXMLDoc {
  zcEntry* target = nullptr;
  zcEntry* rich = nullptr;
  zcReferences* refs = nullptr;

  StreamDoc() {
    target = Entry(fr, L"cible", L"target");
    rich = Entry(en, L"rich", L"riche");
    zcNode* sense = rich->GetChild(0);
    zcNode* n = NewNote();
    zcAttrList* usage = note->FindAttributeByName(L"Labels")->GetList();
    // The emoji lies outside the Basic Multilingual Plane, so it takes four bytes in UTF-8 and two
    // units in UTF-16; a length counted in characters would go wrong here.
    n->SetAttributeS(note->FindAttributeByName(L"Text"), L"t\u00E9xt \U0001F600");
    n->SetAttributeI(note->FindAttributeByName(L"Count"), -7);
    n->SetAttributeListID(note->FindAttributeByName(L"Kind"),
                          (unsigned)note->FindAttributeByName(L"Kind")->GetList()->GetItemID(1));
    // Item 2 is added before item 0, so the values are not in the order of the list they come
    // from.
    n->AddAttributeListID(note->FindAttributeByName(L"Labels"), (unsigned)usage->GetItemID(2));
    n->AddAttributeListID(note->FindAttributeByName(L"Labels"), (unsigned)usage->GetItemID(0));
    n->SetAttributeS(note->FindAttributeByName(L"Script"), L"return 1 -- long enough to be held as UTF-8: \u00E9t\u00E9 \U0001F600");
    n->AddChildLast(doc->AllocateTextNodeWithValue(L"plain "));
    zcCDATA* c = doc->AllocateCDataNode();
    // The text contains the very characters that end a CDATA section in XML, which a binary record
    // has to carry like any others.
    c->SetText(std::wstring(L"<raw> & ]]>"));
    n->AddChildLast(c);
    zcErrorNode* err = doc->AllocateErrorNode();
    err->SetErrorType(PARSEERROR_UNKNOWN);
    n->AddChildLast(err);
    sense->AddChildLast(n);
    refs = static_cast<zcReferences*>(New(ELEMID_REFERENCES));
    // The references node goes in as the sense's last child, and the first test relies on that
    // place to find it again.
    sense->AddChildLast(refs);
    refs->AddRefEntry(target->GetID(), 1);
    refs->AddRefSense(target->GetID(), target->GetChild(0)->GetID(), 1);
    // Reading numbers nodes, so the original is numbered too.
    zFixAutoNumbering(rich);
  }

  // Encodes one node with a codec of its own. With children set to false the record ends in a
  // child count of zero, four bytes that several tests cut off or locate by size. A failed write
  // is reported but does not stop the test, so the string may then be incomplete.
  std::string Write(zcNode* node, bool children = true) {
    zcMemoryOutStream out;
    zcNodeStreamCodec codec(doc.get());
    EXPECT_TRUE(codec.WriteNode(out, node, children)) << zToUTF8(codec.GetLastError());
    return out.GetString();
  }
};

// Compares node IDs and element IDs as well as content, so a tree that was read back with newly
// assigned IDs does not pass as the same.
bool SameTree(zcNode* a, zcNode* b) {
  zsCompareContext ctx;
  ctx.bStrictAttributeTypes = true;
  ctx.bCompareNodeIDs = true;
  ctx.bCompareElementIDs = true;
  return a->CompareTree(b, ctx);
}

// Gives the four bytes the stream writer itself makes of a number, so that patched records have
// the codec's own byte order.
std::string Int32(int32_t v) {
  zcMemoryOutStream out;
  Str_WriteInt32(out, v);
  return out.GetString();
}

TEST(NodeStream, EntryReadsBackAsNewEntryWithSameIDsValuesAndReferences) {
  StreamDoc d;
  std::string bytes = d.Write(d.rich);
  moID id = d.rich->GetID();
  d.en->RemoveLemma(d.rich);  // detached: its IDs are free again
  // Once removed from its section the entry belongs to the test. The pointer is declared after the
  // document and is therefore destroyed before it.
  std::unique_ptr<zcNode, void (*)(zcNode*)> original(d.rich, zDeleteTree);

  zcMemoryInStream in(bytes);
  std::vector<std::wstring> warnings;
  zcNodeStreamCodec codec(d.doc.get(), [&](const std::wstring& w) { warnings.push_back(w); });
  // A null target asks for a new entry, which takes its ID and its section from the record's
  // header.
  zcNode* back = codec.ReadNode(in, nullptr);
  ASSERT_TRUE(back) << zToUTF8(codec.GetLastError());
  EXPECT_EQ(in.Remaining(), 0);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(back->GetID(), id);
  EXPECT_EQ(back->GetParent(), d.en);
  EXPECT_EQ(d.doc->FindNodeByID(id), back);
  EXPECT_TRUE(SameTree(original.get(), back)) << zToUTF8(back->GenerateXML());
  auto* r = static_cast<zcReferences*>(back->GetChild(0)->GetChild(back->GetChild(0)->GetNumChildren() - 1));
  ASSERT_TRUE(r->IsClass(NODE_REFERENCES));
  EXPECT_EQ(r->GetRefEntry(0), d.target);
  EXPECT_EQ(r->GetRefSense(d.target->GetID(), 0), d.target->GetChild(0));
}

TEST(NodeStream, RecordIntoExistingEntryKeepsItsIDAndPlace) {
  StreamDoc d;
  std::string bytes = d.Write(d.rich);
  auto* stub = static_cast<zcEntry*>(d.New(ELEMID_ENTRY));
  stub->SetLemmaSign(L"stub");
  // The stub is put in the other section than the one the record was written from, so a reader
  // that followed the record's section index would be noticed.
  d.fr->InsertEntry(stub);
  // The record's children carry the IDs of the original: take them out of the document first.
  d.en->RemoveLemma(d.rich);
  std::unique_ptr<zcNode, void (*)(zcNode*)> original(d.rich, zDeleteTree);
  moID stubID = stub->GetID();

  zcMemoryInStream in(bytes);
  // With a target given, the attributes and children come from the record, while the entry ID and
  // section index in its header are not applied.
  ASSERT_EQ(TestCached_ReadNodeFromStream(d.doc.get(), &in, stub), stub);
  EXPECT_EQ(stub->GetID(), stubID);
  EXPECT_EQ(stub->GetParent(), d.fr);
  EXPECT_STREQ(stub->GetLemmaSign(), L"rich");
  ASSERT_EQ(stub->GetNumChildren(), original->GetNumChildren());
  zsCompareContext ctx;
  ctx.bCompareNodeIDs = true;
  // The comparison starts at the first child because the two entries themselves rightly have
  // different IDs.
  EXPECT_TRUE(stub->GetChild(0)->CompareTree(original->GetChild(0), ctx));
}

// An error node keeps what was typed and the parser's message; a record of the older form (the
// error type alone) still reads, as an error node without text.
TEST(NodeStream, ErrorNodesKeepTheirTextAndOlderRecordsStillRead) {
  StreamDoc d;
  zcNode* n = d.NewNote();
  zcErrorNode* err = d.doc->AllocateErrorNode();
  err->SetErrorType(PARSEERROR_UNESCAPEDLT);
  err->SetErrorText(L"a <b \u00E9 & c");
  err->SetErrorSuggestion(L"line 1, column 3: unescaped <");
  n->AddChildLast(err);
  const std::string current = d.Write(n);
  const std::string errorRecord = d.Write(err);
  // The error node is the note's last child, so its record is the tail of the note's. This must
  // hold before the tail is cut off and replaced by the bare error type to make the older form.
  ASSERT_EQ(current.substr(current.size() - errorRecord.size()), errorRecord);
  const std::string older = current.substr(0, current.size() - errorRecord.size()) + Int32(PARSEERROR_UNESCAPEDLT);

  struct Case {
    const char* name;
    std::string bytes;
    std::wstring text;
    std::wstring message;
  };
  const Case cases[] = {
      {"current", current, L"a <b \u00E9 & c", L"line 1, column 3: unescaped <"},
      {"older", older, L"", L""},
  };
  for (const Case& c : cases) {
    // Each case reads into a fresh note, so the single child counted below can only come from that
    // read.
    zcNode* target = d.NewNote();
    zcMemoryInStream in(c.bytes);
    zcNodeStreamCodec codec(d.doc.get());
    ASSERT_EQ(codec.ReadNode(in, target), target) << c.name << ": " << zToUTF8(codec.GetLastError());
    EXPECT_EQ(in.Remaining(), 0) << c.name;
    ASSERT_EQ(target->GetNumChildren(), 1) << c.name;
    ASSERT_TRUE(target->GetChild(0)->IsClass(NODE_ERROR)) << c.name;
    auto* back = static_cast<zcErrorNode*>(target->GetChild(0));
    EXPECT_EQ(back->GetErrorType(), (unsigned)PARSEERROR_UNESCAPEDLT) << c.name;
    EXPECT_EQ(back->GetErrorText(), c.text) << c.name;
    EXPECT_EQ(back->GetErrorSuggestion(), c.message) << c.name;
    zDeleteTree(target);
  }
  zDeleteTree(n);
}

TEST(NodeStream, NodeWithoutChildrenLeavesTheTargetsChildrenAlone) {
  StreamDoc d;
  std::string bytes = d.Write(d.dict, false);
  // The last four bytes are the child count. For a target that already exists, zero there means
  // its children are kept, not that they are removed.
  EXPECT_EQ(bytes.substr(bytes.size() - 4), Int32(0));
  d.dict->SetCopyright(L"changed");
  zcMemoryInStream in(bytes);
  ASSERT_EQ(TestCached_ReadNodeFromStream(d.doc.get(), &in, d.dict), d.dict);
  // The attribute is back at the value it had when the record was written, which shows that the
  // record was applied although the children stayed.
  EXPECT_STREQ(d.dict->GetCopyright(), L"(c) us & them \"quoted\"");
  EXPECT_EQ(d.dict->GetNumLanguages(), 2);
  EXPECT_EQ(d.en->GetNumEntries(), 1);
}

TEST(NodeStream, FixedAttributeIsWrittenEmptyAndEmptyMultiListAsZero) {
  StreamDoc d;
  zcNode* n = d.NewNote();
  zcAttribute* fixed = d.note->FindAttributeByName(L"Fixed");
  fixed->SetDefaultType(ATTRDEF_FIXED);
  // The node is given a value of its own, so the empty string found in the record comes from the
  // attribute being fixed and not from a missing value.
  n->SetAttributeS(fixed, L"held by the node");
  std::string bytes = d.Write(n);
  zDeleteTree(n);
  // Decode the record by hand: count, then per attribute its ID and value.
  zcMemoryInStream in(bytes);
  ASSERT_EQ(Str_ReadInt32(in), (int32_t)d.note->GetNumAttributes());
  // Every attribute of the element has a place in the record, set or not, in the element's order.
  // Each branch must consume exactly what was written, or all later reads are out of step.
  for (unsigned j = 0; j < d.note->GetNumAttributes(); ++j) {
    zcAttribute* a = d.note->GetAttribute(j);
    ASSERT_EQ(Str_ReadInt32(in), (int32_t)a->GetID());
    if (a == fixed) {
      EXPECT_EQ(Str_ReadString(in), L"");
    } else if (a->GetType() == ATTR_CDATA || a->GetType() == ATTR_LUASCRIPT) {
      Str_ReadString(in);
    } else if (a->GetType() == ATTR_LISTN || a->GetType() == ATTR_LISTNS) {
      // No list items were set on this note, so the count is zero and no item IDs follow. Another
      // count would leave IDs that this loop does not read.
      EXPECT_EQ(Str_ReadInt32(in), 0) << zToUTF8(a->GetName());
    } else {
      Str_ReadInt32(in);
    }
  }
  EXPECT_EQ(Str_ReadInt32(in), 0);  // no children
  EXPECT_TRUE(in.IsOk());
  EXPECT_EQ(in.Remaining(), 0);
}

TEST(NodeStream, DuplicateReferencesAreDroppedWithWarnings) {
  StreamDoc d;
  zcMemoryOutStream out;
  // After the count of 2 come two groups of four numbers: a number (1, then 3), the entry ID, a
  // sense count of 1 and the sense ID. Both groups name the same entry and sense, so the second
  // gives one warning for the entry and one for the sense, although its first number differs.
  for (int32_t v : {2, 1, (int32_t)d.target->GetID(), 1, (int32_t)d.target->GetChild(0)->GetID(), 3,
                    (int32_t)d.target->GetID(), 1, (int32_t)d.target->GetChild(0)->GetID()})
    Str_WriteInt32(out, v);
  auto* r = static_cast<zcReferences*>(d.New(ELEMID_REFERENCES));
  // The node is attached under the entry before reading, as the expected warning names that entry
  // and its ID as the source of the reference.
  d.rich->GetChild(0)->AddChildLast(r);
  // Flags left from building the document are cleared, so the change seen at the end must have
  // been set by dropping the duplicates.
  d.rich->ClearEditedFlags();
  std::vector<std::wstring> warnings;
  zcNodeStreamCodec codec(d.doc.get(), [&](const std::wstring& w) { warnings.push_back(w); });
  zcMemoryInStream in(out.GetString());
  ASSERT_TRUE(codec.ReadReferences(in, r));
  EXPECT_EQ(r->GetNumRefEntries(), 1);
  EXPECT_EQ(r->GetNumRefSenses(d.target->GetID()), 1);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], zStrFormat(L"Warning: Duplicate reference. This will automatically be corrected. "
                                    L"rich(id=%u)->(id=%u)",
                                    d.rich->GetID(), d.target->GetID()));
  EXPECT_EQ(warnings[1], L"Warning: Duplicate reference sense. This will automatically be corrected.");
  EXPECT_TRUE(d.rich->HasChanged());
}

// Every way a stream can lie. Each one is refused with a message and leaves the document as it was.
TEST(NodeStream, LyingAndDamagedStreamsAreRefusedWithoutChangingTheDocument) {
  StreamDoc d;
  std::string good = d.Write(d.rich);
  // The same entry without children: its child count is where the full record's is.
  const size_t childCountAt = d.Write(d.rich, false).size() - 4;
  d.en->RemoveLemma(d.rich);
  std::unique_ptr<zcNode, void (*)(zcNode*)> original(d.rich, zDeleteTree);
  const size_t header = 8;  // entry ID and section index
  const size_t attrCountAt = header;

  // Overwrites bytes without changing the length, so the offsets computed from the undamaged
  // record stay valid.
  auto patch = [&](size_t at, const std::string& bytes) {
    std::string s = good;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  struct Case {
    const char* name;
    std::string bytes;
    const char* expect;
  };
  // The offsets follow the layout: entry ID at 0, section at 4, attribute count at 8, first
  // attribute ID at 12. From the child count on, the first child's class byte is at +4, its node
  // ID at +5 and its element ID at +9, hence the sum 4 + 1 + 4.
  const Case cases[] = {
      {"empty", "", "ends early"},
      {"header only", good.substr(0, header), "ends early"},
      {"attribute count too large", patch(attrCountAt, Int32(1000)), "attributes"},
      {"negative attribute count", patch(attrCountAt, Int32(-1)), "attributes"},
      {"wrong attribute ID", patch(attrCountAt + 4, Int32(99999)), "has ID"},
      {"child count larger than the bytes", patch(childCountAt, Int32(0x7fffffff)), "child count"},
      {"negative child count", patch(childCountAt, Int32(-5)), "child count"},
      {"section out of range", patch(4, Int32(7)), "section"},
      {"negative section", patch(4, Int32(-2)), "section"},
      {"entry ID zero", patch(0, Int32(0)), "no node ID"},
      {"entry ID already used", patch(0, Int32((int32_t)d.target->GetID())), "already used"},
      {"unknown node class", patch(childCountAt + 4, std::string(1, '\x63')), "Unknown node class"},
      {"unknown element", patch(childCountAt + 4 + 1 + 4, Int32(424242)), "lacks"},
      {"a section nested in an entry", patch(childCountAt + 4 + 1 + 4, Int32(ELEMID_SECTION)), "cannot be nested"},
      {"truncated in the last text", good.substr(0, good.size() - 3), "ends early"},
  };
  // Taken after the entry was removed, so any node that a refused record left in the index would
  // raise the number.
  size_t indexed = d.doc->GetNumIndexedNodes();
  for (const Case& c : cases) {
    zcMemoryInStream in(c.bytes);
    zcNodeStreamCodec codec(d.doc.get());
    EXPECT_EQ(codec.ReadNode(in, nullptr), nullptr) << c.name;
    EXPECT_NE(zToUTF8(codec.GetLastError()).find(c.expect), std::string::npos)
        << c.name << ": " << zToUTF8(codec.GetLastError());
    EXPECT_EQ(d.en->GetNumEntries(), 0) << c.name;
    EXPECT_EQ(d.doc->GetNumIndexedNodes(), indexed) << c.name;
  }
  // The good stream still reads after all that.
  zcMemoryInStream in(good);
  // The good record carries the same IDs as the damaged ones, so it could not be read if a refused
  // attempt had kept them in use.
  EXPECT_TRUE(TestCached_ReadNodeFromStream(d.doc.get(), &in, nullptr));
}

// An element node ID met twice in one record is refused, in records of a few element nodes and
// of many; one codec reads record after record without one record's IDs counting in the next.
TEST(NodeStream, AnIDTwiceInOneRecordIsRefusedAndRecordsAreCheckedApart) {
  StreamDoc d;
  for (const int senses : {2, 40}) {
    SCOPED_TRACE(senses);
    auto* e = static_cast<zcEntry*>(d.New(ELEMID_ENTRY));
    e->SetLemmaSign(L"many");
    std::vector<zcNode*> added;
    for (int i = 0; i < senses; ++i) {
      added.push_back(d.New(ELEMID_SENSE));
      e->AddChildLast(added.back());
    }
    d.en->InsertEntry(e);
    const std::string good = d.Write(e);
    // Searches for the last sense's node ID followed by the sense element's ID, eight bytes,
    // because the four bytes of the node ID alone could also occur elsewhere. Only the node ID is
    // then replaced.
    const size_t at = good.find(Int32((int32_t)added.back()->GetID()) + Int32(ELEMID_SENSE));
    ASSERT_NE(at, std::string::npos);
    std::string twice = good;
    twice.replace(at, 4, Int32((int32_t)added.front()->GetID()));
    // Decoded apart from the document: only the record's own IDs count.
    zcNodeStreamCodec codec(d.doc.get());
    int32_t section = -1;
    // The order matters: the third read shows that a refused record leaves no IDs behind in the
    // codec, the fourth that an accepted one leaves none either.
    const std::string* const reads[] = {&good, &twice, &good, &good};
    for (const std::string* bytes : reads) {
      zcMemoryInStream in(*bytes);
      zcNode* n = codec.DecodeEntry(in, section);
      if (bytes == &twice) {
        EXPECT_EQ(n, nullptr);
        EXPECT_NE(zToUTF8(codec.GetLastError()).find("appears twice"), std::string::npos)
            << zToUTF8(codec.GetLastError());
      } else {
        EXPECT_NE(n, nullptr) << zToUTF8(codec.GetLastError());
      }
      // A decoded entry is not put into the document, so it has to be freed here.
      zDeleteTree(n);
    }
  }
}

TEST(NodeStream, EveryTruncationAndByteFlipIsHandled) {
  StreamDoc d;
  std::string good = d.Write(d.rich);
  d.en->RemoveLemma(d.rich);
  zDeleteTree(d.rich);
  size_t indexed = d.doc->GetNumIndexedNodes();
  // Covers every proper prefix, from the empty stream to one byte short; the full length is left
  // out because it is valid.
  for (size_t n = 0; n < good.size(); ++n) {
    zcMemoryInStream in(good.substr(0, n));
    ASSERT_EQ(TestCached_ReadNodeFromStream(d.doc.get(), &in, nullptr), nullptr) << "prefix " << n;
    ASSERT_EQ(d.doc->GetNumIndexedNodes(), indexed);
  }
  // The seed is fixed and the generator's sequence is set by the C++ standard, so a failure at
  // some byte can be repeated.
  std::mt19937 rng(7);
  for (size_t i = 0; i < good.size(); ++i) {
    std::string bad = good;
    bad[i] = (char)(rng() & 0xff);
    zcMemoryInStream in(bad);
    zcNode* e = TestCached_ReadNodeFromStream(d.doc.get(), &in, nullptr);
    if (e) {  // a flip inside a text or a value may still be a valid record
      // A record that was accepted is in the document now. It must be gone before the node count
      // is compared and before the next record brings the same IDs.
      d.doc->DeleteTreeFromDoc(e);
      d.doc->ClearDeleted();
    }
    ASSERT_EQ(d.doc->GetNumIndexedNodes(), indexed) << "flip at " << i;
  }
}

TEST(NodeStream, NestingDepthIsCapped) {
  StreamDoc d;
  zcNode* bare = d.New(ELEMID_ENTRY);
  std::string entry = d.Write(bare, false);
  zDeleteTree(bare);
  zcNode* s = d.New(ELEMID_SENSE);
  std::string sense = d.Write(s, false);
  zDeleteTree(s);
  // Builds a chain of senses by hand. The entry's zero child count is cut off and replaced by 1,
  // and each sense gets its class, a unique node ID, its element ID and its attributes, then a
  // count of 1, or 0 for the innermost. A depth of 3 thus gives sense counts of 1, 1 and 0.
  auto build = [&](int depth) {
    std::string b = entry.substr(0, entry.size() - 4);
    b.replace(0, 4, Int32(900000));
    // The bare entry was in no section when it was written, so the section index is set to the
    // first one.
    b.replace(4, 4, Int32(0));
    b += Int32(1);
    for (int i = 0; i < depth; ++i) {
      b += std::string(1, (char)NODE_SENSE) + Int32(900001 + i) + Int32(ELEMID_SENSE);
      b += sense.substr(0, sense.size() - 4) + Int32(i + 1 < depth ? 1 : 0);
    }
    return b;
  };
  // The entry itself does not use up a level: as many nested senses as the limit names can still
  // be read below it.
  zcMemoryInStream ok(build(zcNodeStreamCodec::kMaxDepth));
  zcNode* e = TestCached_ReadNodeFromStream(d.doc.get(), &ok, nullptr);
  ASSERT_TRUE(e);
  // The deep record uses the same IDs from 900000 on. Were this entry still there, that record
  // could be refused for an ID in use instead of for its depth.
  d.doc->DeleteTreeFromDoc(e);
  d.doc->ClearDeleted();
  zcMemoryInStream deep(build(10000));
  zcNodeStreamCodec codec(d.doc.get());
  EXPECT_EQ(codec.ReadNode(deep, nullptr), nullptr);
  EXPECT_NE(zToUTF8(codec.GetLastError()).find("nested too deeply"), std::string::npos);
}

TEST(NodeStream, SortOrdersRoundTripAndDamagedOnesAddNothing) {
  StreamDoc d;
  auto* m = new zcSortMethod;
  m->Init(zStringToGUID(std::wstring_view(L"{11111111-2222-3333-4444-555555555555}")));
  // The data has a zero byte in the middle, so its length is passed explicitly; code treating it
  // as a C string would keep one byte of the three.
  m->SetCfgData("\x01\x00\x02", 3);
  m->SetName(L"Custom \u00E9");
  d.doc->AddSortMethod(m);
  zcMemoryOutStream out;
  WriteSortOrdersToStream(d.doc.get(), &out);
  std::string bytes = out.GetString();

  zcDocument other;
  zcMemoryInStream in(bytes);
  ASSERT_TRUE(ReadSortOrdersFromStream(&other, &in));
  ASSERT_EQ(other.GetNumSortMethods(), d.doc->GetNumSortMethods());
  for (unsigned i = 0; i < other.GetNumSortMethods(); ++i) {
    zcSortMethod* a = d.doc->GetSortMethod(i);
    zcSortMethod* b = other.GetSortMethod(i);
    EXPECT_EQ(a->GetID(), b->GetID());
    EXPECT_STREQ(a->GetName(), b->GetName());
    ASSERT_EQ(a->GetCfgSize(), b->GetCfgSize());
    // A method without configuration data is skipped, as memcmp must not be given a null pointer
    // even for a length of zero.
    if (a->GetCfgSize()) EXPECT_EQ(0, memcmp(a->GetCfgData(), b->GetCfgData(), a->GetCfgSize()));
  }
  zcMemoryInStream none(Int32(0));
  EXPECT_TRUE(ReadSortOrdersFromStream(&other, &none));
  for (size_t n = 0; n < bytes.size(); ++n) {
    // A new document for each cut, so a count of zero shows that the sort methods read before the
    // break were not added.
    zcDocument fresh;
    zcMemoryInStream cut(bytes.substr(0, n));
    EXPECT_FALSE(ReadSortOrdersFromStream(&fresh, &cut)) << n;
    EXPECT_EQ(fresh.GetNumSortMethods(), 0u) << n;
  }
  std::string lying = bytes;
  // The stream starts with the number of sort methods; here it claims far more than the remaining
  // bytes could hold.
  lying.replace(0, 4, Int32(0x10000000));
  zcMemoryInStream lie(lying);
  EXPECT_FALSE(ReadSortOrdersFromStream(&other, &lie));
  WriteSortOrdersToStream(nullptr, &out);
  EXPECT_FALSE(ReadSortOrdersFromStream(nullptr, &lie));
}

TEST(NodeStream, HexFormIsUpperCaseAndTheDecoderRefusesNonHex) {
  StreamDoc d;
  std::string hex = zNodeToHex(d.doc.get(), d.rich, true);
  ASSERT_FALSE(hex.empty());
  EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  d.en->RemoveLemma(d.rich);
  // The entry is deleted before decoding, since the record brings the same IDs and would otherwise
  // be refused.
  zDeleteTree(d.rich);
  std::wstring error;
  // The three inputs are an odd number of digits, a letter outside the hex range at an otherwise
  // valid length, and a trailing space.
  for (std::string bad : {hex.substr(1), hex.substr(0, 10) + "G" + hex.substr(11), hex + " "}) {
    EXPECT_EQ(zNodeFromHex(d.doc.get(), bad, nullptr, &error), nullptr);
    EXPECT_FALSE(error.empty());
  }
  EXPECT_EQ(d.en->GetNumEntries(), 0);
  std::string lower = hex;
  for (char& c : lower) c = (char)tolower((unsigned char)c);
  zcNode* back = zNodeFromHex(d.doc.get(), lower, nullptr, &error);
  ASSERT_TRUE(back) << zToUTF8(error);
  // Encoding the entry again gives the same digits, so its ID, section and values all came back,
  // and lower case input was read as the same bytes.
  EXPECT_EQ(zNodeToHex(d.doc.get(), back, true), hex);
}

}  // namespace
