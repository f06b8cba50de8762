// A node's own block: attribute values and texts in the room before the object, moving to a block
// of their own when they outgrow it and back when they fit again; nodes that have no room; subtrees
// copied, moved and freed; nodes made and read on several threads.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "model_fixture.h"
#include "quendle/model/clone.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/textintern.h"
#include "quendle/text/utf.h"

namespace {

const std::wstring kLongText = L"From Middle English banke, from Old Norse bakki, a ridge or bank of earth";

// What a value slot reads as, to compare slots before and after the storage moved.
struct SlotView {
  int kind;
  std::wstring text;
  int number;
  std::vector<int> items;
  bool operator==(const SlotView&) const = default;
};

SlotView View(const zcAttrValue* v) {
  SlotView s{v->Kind(), L"", v->Int(), {}};
  v->AppendText(s.text);
  if (v->ItemList()) s.items = *v->ItemList();
  return s;
}

std::vector<SlotView> Views(const zcNode* n) {
  std::vector<SlotView> out;
  for (unsigned i = 0; i < n->GetNumAttributes(); ++i) out.push_back(View(n->GetValueSlot(i)));
  return out;
}

// The values a clone copies (attribute types marked not to be cloned are left out).
std::vector<SlotView> ClonedViews(const zcNode* n) {
  std::vector<SlotView> out;
  for (unsigned i = 0; i < n->GetNumAttributes(); ++i)
    if (!n->GetAttributeDescriptor((int)i)->TestFlag(ATTRFLAG_NOCLONE)) out.push_back(View(n->GetValueSlot(i)));
  return out;
}

struct NodeLayout : ::testing::Test {
  zsBilingual b;
  NodeLayout() { b.doc->CreatePOSAndLabelLists(); }
  zcElement* Elem(moID id) { return b.doc->GetDTD()->GetElementByID(id); }
  const zcAttribute* Attr(moID elem, const wchar_t* name) { return Elem(elem)->FindAttributeByName(name); }

  // An entry holding values of every kind: its own wide text (the lemma sign), a long text as
  // UTF-8, a short text, a number; and a sense with a list item and a list of items.
  zcEntry* FullEntry() {
    zcEntry* e = b.NewEntry(L"bank");
    e->SetAttributeS(e->GetElement()->FindAttributeByID(ATTRID_ENTRY_ETYMOLOGY), kLongText.c_str());
    e->SetAttributeS(e->GetElement()->FindAttributeByID(ATTRID_ENTRY_PRONUNCIATION), L"/bæŋk/");
    e->SetHomNum(3);
    zcNode* sense = b.doc->AllocateElementByID(ELEMID_SENSE);
    sense->SetAttributeDeprecatedByString(Attr(ELEMID_SENSE, L"POS"), L"noun", false);
    sense->SetAttributeDeprecatedByString(Attr(ELEMID_SENSE, L"Usage"), L"formal,slang", false);
    e->AddChildLast(sense);
    zcNode* te = b.doc->AllocateElementByID(ELEMID_TE);
    te->AddChildLast(zNewTextNode(L"oewer"));
    te->AddChildLast(zNewTextNode(L"<raw & kept>", true));
    sense->AddChildLast(te);
    return e;
  }
};

TEST_F(NodeLayout, ValuesOfEveryKindLiveInTheRoomAndReadBack) {
  zcEntry* e = FullEntry();
  zcNode* sense = e->GetChild(0);
  EXPECT_EQ(e->GetNumAttributes(), e->GetElement()->GetNumAttributes());
  EXPECT_EQ(e->RoomBytes(), e->GetNumAttributes() * sizeof(zcAttrValue));
  EXPECT_EQ(e->SpillBytes(), 0u);
  EXPECT_STREQ(e->GetLemmaSign(), L"bank");
  EXPECT_EQ(std::wstring(e->GetAttributeSByID(ATTRID_ENTRY_ETYMOLOGY)), kLongText);
  EXPECT_EQ(std::wstring(e->GetAttributeSByID(ATTRID_ENTRY_PRONUNCIATION)), L"/bæŋk/");
  EXPECT_EQ(e->GetHomNum(), 3);
  EXPECT_EQ(sense->GetAttributeDisplayAsString(Attr(ELEMID_SENSE, L"POS")), L"noun");
  EXPECT_EQ(sense->GetAttributeDisplayAsString(Attr(ELEMID_SENSE, L"Usage")), L"formal,slang");
  EXPECT_EQ(sense->SpillBytes(), 0u);
  delete e;
}

TEST_F(NodeLayout, ValuesMoveOutOfTheRoomAndBackKeepingTheirPlaces) {
  zcEntry* e = FullEntry();
  zcNode* sense = e->GetChild(0);
  for (zcNode* n : {static_cast<zcNode*>(e), sense}) {
    const std::vector<SlotView> before = Views(n);
    const unsigned count = n->GetNumAttributes();
    ASSERT_GE(count, 2u);
    // One more value than the room holds: every value moves out, the new one is empty.
    n->AttributeInserted(1, nullptr);
    ASSERT_EQ(n->GetNumAttributes(), count + 1);
    EXPECT_EQ(n->SpillBytes(), (count + 1) * sizeof(zcAttrValue));
    std::vector<SlotView> after = Views(n);
    EXPECT_EQ(after[1].kind, zcAttrValue::EMPTY);
    after.erase(after.begin() + 1);
    EXPECT_EQ(after, before);
    n->AttributesSwopped(0, count);
    n->AttributesSwopped(0, count);
    EXPECT_EQ(View(n->GetValueSlot(0)), before[0]);
    // Fits again: back in the room, nothing held apart.
    n->AttributeDeleted(1);
    EXPECT_EQ(n->SpillBytes(), 0u);
    EXPECT_EQ(Views(n), before);
    // Fewer values stay in the room; the dropped one is freed.
    n->AttributeDeleted(0);
    EXPECT_EQ(Views(n), std::vector<SlotView>(before.begin() + 1, before.end()));
    EXPECT_EQ(n->SpillBytes(), 0u);
  }
  // The lemma sign was the entry's first value and is gone; its old second is now first.
  EXPECT_EQ(e->GetNumAttributes(), e->GetElement()->GetNumAttributes() - 1);
  delete e;
}

// An attribute type added to the element after its nodes were made: a value set on such a node
// afterwards is kept, beside the node's earlier values.
TEST_F(NodeLayout, AValueOfAnAttributeAddedAfterTheNodeWasMadeIsKept) {
  zcEntry* e = FullEntry();
  zcNode* sense = e->GetChild(0);
  for (zcNode* n : {static_cast<zcNode*>(e), sense}) {
    const std::vector<SlotView> before = Views(n);
    zcElement* elem = n->GetElement();
    auto* text = new zcAttribute(elem);
    text->SetName(L"Source");
    text->SetType(ATTR_CDATA);
    elem->AddAttribute(text);
    auto* number = new zcAttribute(elem);
    number->SetName(L"Rank");
    number->SetType(ATTR_NDATA);
    elem->AddAttribute(number);
    n->SetAttributeI(number, 7);
    n->SetAttributeS(text, L"field notes");
    EXPECT_EQ(n->GetAttributeI(number), 7) << n->GetElementName();
    EXPECT_EQ(std::wstring(n->GetAttributeS(text)), L"field notes") << n->GetElementName();
    std::vector<SlotView> after = Views(n);
    ASSERT_EQ(after.size(), before.size() + 2);
    after.resize(before.size());
    EXPECT_EQ(after, before);
  }
  delete e;
}

TEST_F(NodeLayout, ChangingTheElementTypeRebuildsTheValues) {
  zcNode* n = b.doc->AllocateElementByID(ELEMID_TE);
  const unsigned small = n->GetNumAttributes();
  zcElement* entry = Elem(ELEMID_ENTRY);
  n->SetElement(entry, false);
  ASSERT_EQ(n->GetNumAttributes(), entry->GetNumAttributes());
  EXPECT_EQ(n->SpillBytes() > 0, entry->GetNumAttributes() * sizeof(zcAttrValue) > n->RoomBytes());
  n->SetAttributeS(entry->FindAttributeByID(ATTRID_ENTRY_ETYMOLOGY), kLongText.c_str());
  EXPECT_EQ(std::wstring(n->GetAttributeSByID(ATTRID_ENTRY_ETYMOLOGY)), kLongText);
  n->SetElement(Elem(ELEMID_TE), false);
  EXPECT_EQ(n->GetNumAttributes(), small);
  EXPECT_EQ(n->SpillBytes(), 0u);
  // No value of the old type survives, whether the count of values changes or not.
  n->SetElement(entry, false);
  for (unsigned i = 0; i < n->GetNumAttributes(); ++i) n->GetValueSlot(i)->SetInt(7);
  zcElement* sense = Elem(ELEMID_SENSE);
  ASSERT_GT(sense->GetNumAttributes(), 0u);
  ASSERT_NE(sense->GetNumAttributes(), entry->GetNumAttributes());
  n->SetElement(sense, false);
  ASSERT_EQ(n->GetNumAttributes(), sense->GetNumAttributes());
  for (unsigned i = 0; i < n->GetNumAttributes(); ++i) {
    EXPECT_TRUE(n->GetValueSlot(i)->IsEmpty()) << i;
    n->GetValueSlot(i)->SetText(L"old", 3);
  }
  n->SetElement(sense, false);
  for (unsigned i = 0; i < n->GetNumAttributes(); ++i) EXPECT_TRUE(n->GetValueSlot(i)->IsEmpty()) << i;
  delete n;
}

TEST_F(NodeLayout, TextNodesHoldTheirTextInTheRoomUntilItOutgrowsIt) {
  struct Case {
    std::wstring text;
    bool cdata;
  } cases[] = {
      {L"", false}, {L"a", false}, {L"short text", false}, {L"ünïcödé ελληνικά 汉字 \U0001F600", false},
      {kLongText + kLongText, false}, {L"<kept as written>", true}, {std::wstring(3000, L'x'), false},
  };
  for (const Case& c : cases) {
    zcText* t = zNewTextNode(c.text, c.cdata);
    EXPECT_EQ(t->GetClassType(), c.cdata ? NODE_CDATA : NODE_TEXTNODE);
    EXPECT_EQ(t->GetText(), c.text);
    EXPECT_EQ(t->IsEmptyText(), c.text.empty());
    EXPECT_EQ(t->GetNumAttributes(), 0u);
    // Sized for its text: room for the text, or (for a very long one) a block of its own.
    EXPECT_EQ(t->SpillBytes() > 0, c.text.size() >= 1000) << zToUTF8(c.text.substr(0, 20));
    delete t;
  }
  // From UTF-16 as stored: the text ends at a NUL and a lone surrogate becomes U+FFFD.
  zcText* u = zNewTextNodeUTF16(std::u16string(u"ab\xD800" u"c\0tail", 8));
  EXPECT_EQ(u->GetText(), L"ab\xFFFD" L"c");
  delete u;
}

TEST_F(NodeLayout, ATextOfAnyLengthFillsItsRoomAndReadsBackWhole) {
  // Every length around the room's word borders, in one- to four-byte characters: a new node's
  // room is the text's bytes rounded up to a word, and a text set later stays in the room exactly
  // while its bytes fit there.
  const std::wstring pieces[] = {L"a", L"\u00e9", L"\u03bb", L"\u6c49", L"\U0001F600"};
  for (const std::wstring& piece : pieces) {
    std::wstring text;
    for (int n = 0; n <= 12; ++n, text += piece) {
      const size_t bytes = zToUTF8(text).size();
      SCOPED_TRACE(zToUTF8(text));
      zcText* t = zNewTextNode(text);
      EXPECT_EQ(t->GetText(), text);
      EXPECT_EQ(t->SpillBytes(), 0u);
      EXPECT_EQ(t->RoomBytes(), std::max<size_t>(8, (bytes + 7) / 8 * 8));
      // Shorter and longer texts in the same room, each from the one before.
      const size_t room = t->RoomBytes();
      std::wstring other, last;
      for (int m = 0; m <= 14; ++m, other += L"x\u00e9") {
        t->SetText(other);
        last = other;
        ASSERT_EQ(t->GetText(), other);
        EXPECT_EQ(t->IsEmptyText(), other.empty());
        EXPECT_EQ(t->SpillBytes() > 0, zToUTF8(other).size() > room) << m;
        EXPECT_EQ(t->RoomBytes(), room);
      }
      zcText* copy = zNewTextNodeUTF8(t->GetUTF8());
      EXPECT_EQ(copy->GetText(), last);
      delete copy;
      delete t;
    }
  }
}

TEST_F(NodeLayout, ATextGrowingShrinkingAndCopyingItselfStaysWhole) {
  zcText* t = zNewTextNode(L"room for this");
  const size_t room = t->RoomBytes();
  t->SetText(kLongText);
  EXPECT_EQ(t->GetText(), kLongText);
  EXPECT_GT(t->SpillBytes(), 0u);
  t->SetText(kLongText + L"!");  // from one block of its own to another
  EXPECT_EQ(t->GetText(), kLongText + L"!");
  t->SetUTF8(t->GetUTF8().substr(0, 4));  // its own bytes, back into the room
  EXPECT_EQ(t->GetText(), L"From");
  EXPECT_EQ(t->SpillBytes(), 0u);
  t->SetUTF8(t->GetUTF8().substr(1));  // overlapping its own bytes inside the room
  EXPECT_EQ(t->GetText(), L"rom");
  t->SetText(L"");
  EXPECT_TRUE(t->IsEmptyText());
  EXPECT_EQ(t->RoomBytes(), room);
  // Plain new gives one word of room: up to eight bytes of text fit (a two-byte character ends
  // the word exactly), more go apart.
  zcText* plain = b.doc->AllocateTextNode();
  plain->SetText(L"abcdefgh");
  EXPECT_EQ(plain->SpillBytes(), 0u);
  EXPECT_EQ(plain->GetText(), L"abcdefgh");
  plain->SetText(L"abcdef\u00e9");
  EXPECT_EQ(plain->SpillBytes(), 0u);
  EXPECT_EQ(plain->GetText(), L"abcdef\u00e9");
  plain->SetText(L"abcdefg\u00e9");
  EXPECT_EQ(plain->GetText(), L"abcdefg\u00e9");
  EXPECT_GT(plain->SpillBytes(), 0u);
  delete plain;
  delete t;
}

TEST_F(NodeLayout, NodesWithoutRoomKeepValuesAndTextApart) {
  // Built on the stack, and made by new for an element type without attributes.
  zcElementNode onStack;
  zcNode* bare = new (zsNodeRoom{0}) zcElementNode;
  zcText text;
  for (zcNode* n : {static_cast<zcNode*>(&onStack), bare}) {
    EXPECT_EQ(n->RoomBytes(), 0u);
    n->SetElement(Elem(ELEMID_ENTRY), false);
    ASSERT_EQ(n->GetNumAttributes(), Elem(ELEMID_ENTRY)->GetNumAttributes());
    EXPECT_EQ(n->SpillBytes(), n->GetNumAttributes() * sizeof(zcAttrValue));
    n->SetAttributeS(Elem(ELEMID_ENTRY)->FindAttributeByID(ATTRID_ENTRY_ETYMOLOGY), kLongText.c_str());
    n->SetAttributeIByID(ATTRID_ENTRY_HOMNUM, 4);
    const int etym = n->GetAttributeIndexByID(ATTRID_ENTRY_ETYMOLOGY);
    n->AttributeInserted(0, nullptr);
    EXPECT_EQ(View(n->GetValueSlot((unsigned)etym + 1)).text, kLongText);
    EXPECT_EQ(n->SpillBytes(), n->GetNumAttributes() * sizeof(zcAttrValue));
    n->AttributeDeleted(0);
    EXPECT_EQ(std::wstring(n->GetAttributeSByID(ATTRID_ENTRY_ETYMOLOGY)), kLongText);
    EXPECT_EQ(n->GetAttributeIByID(ATTRID_ENTRY_HOMNUM), 4);
    n->AddChildLast(zNewTextNode(L"child"));
    EXPECT_EQ(static_cast<zcText*>(n->GetChild(0))->GetText(), L"child");
    n->SetElement(nullptr, false);
    EXPECT_EQ(n->GetNumAttributes(), 0u);
    EXPECT_EQ(n->SpillBytes(), 0u);
  }
  delete bare;
  EXPECT_EQ(text.RoomBytes(), 0u);
  text.SetText(L"");
  EXPECT_TRUE(text.IsEmptyText());
  EXPECT_EQ(text.SpillBytes(), 0u);
  text.SetText(L"held apart");
  EXPECT_EQ(text.GetText(), L"held apart");
  EXPECT_GT(text.SpillBytes(), 0u);
  text.SetText(L"");
  EXPECT_TRUE(text.IsEmptyText());
  EXPECT_EQ(text.SpillBytes(), 0u);
  text.SetText(L"kept until the node goes");
  // A text node never takes values, whatever it is asked.
  zcText* t = zNewTextNode(L"text");
  t->AttributeInserted(0, nullptr);
  EXPECT_EQ(t->GetNumAttributes(), 0u);
  EXPECT_EQ(t->GetText(), L"text");
  delete t;
}

TEST_F(NodeLayout, ChildListTransitionsKeepTheNodesOwnValues) {
  zcEntry* e = FullEntry();
  const std::vector<SlotView> values = Views(e);
  std::vector<zcNode*> added;
  for (int i = 0; i < 12; ++i) {
    zcNode* s = b.doc->AllocateElementByID(ELEMID_SENSE);
    e->InsertChild(i % 2 ? 0 : e->GetNumChildren(), s);
    added.push_back(s);
    EXPECT_EQ(Views(e), values);
  }
  for (zcNode* s : added) {
    e->RemoveChild(s);
    EXPECT_EQ(s->GetParent(), nullptr);
    delete s;
    EXPECT_EQ(Views(e), values);
  }
  ASSERT_EQ(e->GetNumChildren(), 1);
  zcNode* only = e->GetChild(0);
  e->RemoveChild(only);
  EXPECT_EQ(e->GetNumChildren(), 0);
  e->AddChildLast(only);
  EXPECT_EQ(e->GetChild(0), only);
  EXPECT_EQ(Views(e), values);
  delete e;
}

TEST_F(NodeLayout, CopiedAndMovedSubtreesKeepValuesAndTexts) {
  zcEntry* e = FullEntry();
  b.en->InsertEntry(e);
  zcCloneContext ctx;
  zcNode* copy = zNewElementNode(e->GetElement());
  copy->CloneTree(e, ctx);
  auto check = [&](zcNode* n) {
    EXPECT_EQ(ClonedViews(n), ClonedViews(e));
    zcNode* te = n->GetChild(0)->GetChild(0);
    ASSERT_EQ(te->GetNumChildren(), 2);
    EXPECT_EQ(static_cast<zcText*>(te->GetChild(0))->GetText(), L"oewer");
    EXPECT_EQ(te->GetChild(1)->GetClassType(), NODE_CDATA);
    EXPECT_EQ(static_cast<zcText*>(te->GetChild(1))->GetText(), L"<raw & kept>");
    EXPECT_EQ(ClonedViews(n->GetChild(0)), ClonedViews(e->GetChild(0)));
  };
  check(copy);
  // The sense moves to the copy and back; its values go with it.
  zcNode* sense = copy->GetChild(0);
  zcNode* other = b.doc->AllocateElementByID(ELEMID_SENSE);
  copy->AddChildLast(other);
  sense->MoveNode(other);
  EXPECT_EQ(sense->GetParent(), other);
  sense->MoveNode(copy);
  copy->RemoveChild(other);
  delete other;
  check(copy);
  // The original goes; the copy owns its own values and texts.
  const std::vector<SlotView> expected = Views(copy);
  b.en->RemoveLemma(e);
  delete e;
  EXPECT_EQ(Views(copy), expected);
  EXPECT_EQ(std::wstring(copy->GetAttributeSByID(ATTRID_ENTRY_ETYMOLOGY)), kLongText);
  delete copy;
}

TEST_F(NodeLayout, EditFlagsShareTheFlagByteWithoutDisturbingIt) {
  zcEntry* e = b.NewEntry(L"flag");
  e->SetEditFlags(0xFF);
  EXPECT_EQ(e->GetEditFlags(), 0x0Fu);  // four bits are kept
  e->SetChanged(false, false);
  EXPECT_FALSE(e->HasChanged());
  EXPECT_TRUE(e->IsNew());
  EXPECT_EQ(e->GetEditFlags(), 0x0Eu);
  e->SetNew(false, false);
  EXPECT_EQ(e->GetEditFlags(), 0x0Cu);
  // The node's own flags and storage are untouched: its values still read back.
  e->AttributeInserted(0, nullptr);
  e->AttributeDeleted(0);
  EXPECT_STREQ(e->GetLemmaSign(), L"flag");
  EXPECT_EQ(e->GetEditFlags(), 0x0Cu);
  e->ClearEditedFlags();
  EXPECT_EQ(e->GetEditFlags(), 0u);
  EXPECT_FALSE(e->IsDocumentRoot());
  EXPECT_TRUE(b.dict->IsDocumentRoot());
  delete e;
}

TEST_F(NodeLayout, ShortTextsAreSharedOnlyForAttributesWhoseTextsRepeat) {
  zcAttribute repeating(*Elem(ELEMID_ENTRY)->FindAttributeByID(ATTRID_ENTRY_PRONUNCIATION));
  zcAttribute unique(repeating);  // a copy starts its own record
  std::vector<std::unique_ptr<zcAttrValue>> held;
  auto set = [&](const zcAttribute& a, const std::wstring& text) {
    held.push_back(std::make_unique<zcAttrValue>());
    held.back()->SetTextFor(&a, text.c_str(), text.size());
    return held.back().get();
  };
  const wchar_t* labels[] = {L"formal label", L"informal label", L"old label"};
  for (uint32_t i = 0; i < 2 * zdmodel::kShareSample; ++i) {
    EXPECT_TRUE(set(repeating, labels[i % 3])->IsSharedText());
    zcAttrValue* v = set(unique, L"unique text " + std::to_wstring(i));
    EXPECT_EQ(v->IsSharedText(), i < zdmodel::kShareSample) << i;
    EXPECT_EQ(std::wstring(v->WideText()), L"unique text " + std::to_wstring(i));
  }
  // Lemma signs are never shared.
  zcAttrValue lemma;
  const zcAttribute* lemmaAttr = Elem(ELEMID_ENTRY)->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN);
  lemma.SetTextFor(lemmaAttr, L"bank", 4);
  EXPECT_FALSE(lemma.IsSharedText());
}

TEST_F(NodeLayout, NodesMadeReadAndFreedOnSeveralThreads) {
  zcEntry* e = FullEntry();
  const std::vector<SlotView> values = Views(e);
  const std::vector<SlotView> cloned = ClonedViews(e);
  constexpr int kThreads = 6;
  std::vector<std::vector<zcNode*>> made(kThreads);
  std::vector<int> bad(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // Reading one entry together (its long text decoded once for all) ...
        if (std::wstring(e->GetAttributeSByID(ATTRID_ENTRY_ETYMOLOGY)) != kLongText) ++bad[t];
        if (Views(e) != values) ++bad[t];
        // ... while making detached subtrees of their own.
        zcNode* n = zNewElementNode(e->GetElement());
        zcCloneContext ctx;
        n->CloneTree(e, ctx);
        n->AddChildLast(zNewTextNode(L"thread " + std::to_wstring(t) + L" node " + std::to_wstring(i)));
        made[t].push_back(n);
      }
    });
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(bad[t], 0) << t;
  // Freed on other threads than the ones that made them.
  threads.clear();
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (zcNode* n : made[(t + 1) % kThreads]) {
        zcText* last = static_cast<zcText*>(n->GetChild(n->GetNumChildren() - 1));
        if (last->GetText().rfind(L"thread ", 0) != 0 || ClonedViews(n) != cloned) ++bad[t];
        delete n;
      }
    });
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(bad[t], 0) << t;
  delete e;
}

}  // namespace
