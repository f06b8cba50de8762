/*
 * Builds a small dictionary whose texts sit in an attribute of ID 0, runs
 * zConvertDocumentFromOldAttrPCDATAModel on it and checks what became of the DTD, the nodes and
 * the orders. The fixture first adds ordinary entries and then turns them back into the old form
 * by hand, so every step of that has to keep element, order and nodes in agreement. One test
 * follows a conversion that succeeds and repeats it; the other makes one element unfit and expects
 * the document to stay as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "model_fixture.h"
#include "quendle/model/dtd.h"
#include "quendle/model/oldtextmodel.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/structurebuild.h"
#include "quendle/model/styles.h"

namespace {

// The bilingual dictionary with two style sets, in the old text model: the translation
// equivalent and the sense keep their text in an attribute of ID 0, and the sense's order shows
// that attribute second (hidden in the second set); the equivalent's order does not show it.
struct zsOldText : zsBilingual {
  zcElement* te = nullptr;
  zcElement* sense = nullptr;
  zcAttribute* note = nullptr;  // a further text attribute of the sense, after the old text one

  zsOldText() {
    for (const wchar_t* name : {L"Print", L"Screen"}) {
      auto* set = new zcStyles(name);
      doc->AddStyleSet(set);
      zCreateDefaultStyles(doc.get(), set);
    }
    zcDTD* dtd = doc->GetDTD();
    te = dtd->GetElementByID(ELEMID_TE);
    sense = dtd->GetElementByID(ELEMID_SENSE);
    // The second equivalent is left empty on purpose: it gives the conversion a value that must
    // not become a text node.
    Add(en, L"bank", L"oewer");
    Add(en, L"bark", L"");
    Add(af, L"bak", L"bowl");
    // From here the DTD and the orders take the old form: no text allowed in the element, the ID 0
    // attribute in its place, and no text item left in any order, so a text item seen after the
    // conversion was put there by it.
    for (zcElement* e : {te, sense}) {
      e->SetAllowPCDATA(false);
      auto* text = new zcAttribute(e);
      text->SetID(0);
      text->SetName(L"Text");
      text->SetType(ATTR_CDATA);
      e->AddAttribute(text);
      for (unsigned s = 0; s < doc->GetNumStyleSets(); ++s) {
        zcOrder* order = doc->GetOrderByIndex(s);
        order->RemoveElementOrderPCDATA(e);
        if (e == sense) {
          zcElementOrderItems* items = order->EnsureOrderElement(e);
          std::vector<zcOrderItem*> copy = items->GetItemsArrayCopy();
          auto* item = new zcOrderAttribute(text);
          item->bVisible = s == 0;
          // Second place where the order has an item already, first place where it is empty; the
          // tests rely on index 1.
          copy.insert(copy.begin() + std::min<size_t>(1, copy.size()), item);
          items->SetItemsArray(copy);
        }
      }
    }
    note = AddElementAttribute(doc.get(), sense, L"Note", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr,
                               (int)dtd->GetNextTypeID(), 0, false);
    // Every node of the two types: its text nodes become the attribute's value.
    for (zcLanguage* l : {en, af})
      for (int i = 0; i < l->GetNumEntries(); ++i) {
        // The entries were made before the attributes existed, so each node is told of them
        // through AttributeAdded before a value is set.
        zcNode* s = l->GetEntry(i)->GetNthChildOfElementType(ELEMID_SENSE, 0);
        s->AttributeAdded(sense->FindAttributePCData());
        s->AttributeAdded(note);
        s->SetAttributeS(sense->FindAttributePCData(), (L"sense of " + l->GetEntry(i)->GetLemmaSignL()).c_str());
        s->SetAttributeS(note, L"kept");
        zcNode* t = s->GetNthChildOfElementType(ELEMID_TE, 0);
        t->AttributeAdded(te->FindAttributePCData());
        std::wstring value;
        // Child 0 is taken until none is left, as every removal moves the rest down. The cast
        // holds because the equivalents made by Add contain text only. A removed child no longer
        // belongs to the tree and has to be deleted here.
        while (t->GetNumChildren() > 0) {
          zcNode* c = t->GetChild(0);
          value += static_cast<zcText*>(c)->GetText();
          t->RemoveChild(c);
          doc->DeleteTreeFromMem(c);
        }
        t->SetAttributeS(te->FindAttributePCData(), value.c_str());
      }
    // Building the fixture may have set these flags; cleared, they show what the conversion itself
    // does.
    doc->m_bDTDChanged = doc->m_bStylesChanged = false;
  }

  // The item types of an element's order in one style set, in order. An element without an order
  // entry gives an empty list, which is why the tests check the size before they index.
  std::vector<int> OrderKinds(unsigned set, zcElement* e) const {
    std::vector<int> kinds;
    zcElementOrderItems* items = doc->GetOrderByIndex(set)->GetOrderElement(e);
    for (unsigned i = 0; items && i < items->GetNumOrderItems(); ++i)
      kinds.push_back(items->GetOrderItem(i)->GetType());
    return kinds;
  }
};

TEST(OldTextModel, ValuesBecomeTheFirstTextNodeAndTheOrderShowsTheTextWhereItShowedTheAttribute) {
  zsOldText d;
  // Taken before the conversion, as the expected order is derived from it by replacing one item.
  const std::vector<int> senseOrder = d.OrderKinds(0, d.sense);
  ASSERT_GE(senseOrder.size(), 2u);
  ASSERT_EQ(senseOrder[1], ORDER_ATTRIBUTE);
  std::wstring error;
  // Starts at a value no count can have, so a count that was never written is noticed.
  int converted = -1;
  ASSERT_TRUE(zConvertDocumentFromOldAttrPCDATAModel(d.doc.get(), &error, &converted)) << error;
  EXPECT_EQ(converted, 5) << "three senses and two non-empty equivalents";

  for (zcElement* e : {d.te, d.sense}) {
    EXPECT_TRUE(e->AllowsPCDATA());
    EXPECT_EQ(e->FindAttributePCData(), nullptr);
  }
  for (zcLanguage* l : {d.en, d.af})
    for (int i = 0; i < l->GetNumEntries(); ++i) {
      zcEntry* entry = l->GetEntry(i);
      SCOPED_TRACE(entry->GetLemmaSignL());
      zcNode* s = entry->GetNthChildOfElementType(ELEMID_SENSE, 0);
      ASSERT_EQ(s->GetNumChildren(), 2) << "the text before the equivalent";
      ASSERT_TRUE(s->GetChild(0)->IsClass(NODE_TEXTNODE));
      EXPECT_EQ(static_cast<zcText*>(s->GetChild(0))->GetText(), L"sense of " + entry->GetLemmaSignL());
      // The converted attribute has to leave the node as well as the element, and the attribute
      // after it must still be read with its own value.
      EXPECT_EQ(s->GetNumAttributes(), d.sense->GetNumAttributes());
      EXPECT_STREQ(s->GetAttributeS(d.note), L"kept");
      zcNode* t = s->GetChild(1);
      ASSERT_EQ(t->GetElementTypeID(), (moID)ELEMID_TE);
      const std::wstring want = entry->GetLemmaSignL() == L"bank" ? L"oewer" : entry->GetLemmaSignL() == L"bak" ? L"bowl" : L"";
      if (want.empty()) {
        EXPECT_EQ(t->GetNumChildren(), 0) << "an empty value makes no text node";
      } else {
        ASSERT_EQ(t->GetNumChildren(), 1);
        EXPECT_EQ(static_cast<zcText*>(t->GetChild(0))->GetText(), want);
      }
    }
  for (unsigned set = 0; set < 2; ++set) {
    // Both sets were built alike apart from visibility, so the list from set 0 serves for both:
    // same length, with only item 1 changed from attribute to text.
    std::vector<int> want = senseOrder;
    want[1] = ORDER_PCDATA;
    EXPECT_EQ(d.OrderKinds(set, d.sense), want) << set;
    zcElementOrderItems* items = d.doc->GetOrderByIndex(set)->GetOrderElement(d.sense);
    EXPECT_EQ(items->GetOrderItem(1)->IsVisible(), set == 0) << "the attribute's visibility goes with it";
    const std::vector<int> te = d.OrderKinds(set, d.te);
    ASSERT_FALSE(te.empty());
    EXPECT_EQ(te.back(), ORDER_PCDATA) << "shown at the end where the attribute was not shown";
  }
  EXPECT_TRUE(d.doc->m_bDTDChanged);
  EXPECT_TRUE(d.doc->m_bStylesChanged);

  // Nothing left to convert: a second run changes nothing.
  d.doc->m_bDTDChanged = false;
  // The same variables are passed again, so the 0 below replaces the 5 of the first run.
  ASSERT_TRUE(zConvertDocumentFromOldAttrPCDATAModel(d.doc.get(), &error, &converted));
  EXPECT_EQ(converted, 0);
  EXPECT_FALSE(d.doc->m_bDTDChanged);
}

TEST(OldTextModel, AnAttributeOfAnotherTypeRefusesTheWholeConversionAndChangesNothing) {
  zsOldText d;
  // Only the sense is made unfit; the equivalent could be converted on its own. Finding the
  // equivalent untouched below therefore shows that a refusal leaves no half-converted document.
  d.sense->FindAttributePCData()->SetType(ATTR_NDATA);
  const std::vector<int> teOrder = d.OrderKinds(0, d.te);
  std::wstring error;
  EXPECT_FALSE(zConvertDocumentFromOldAttrPCDATAModel(d.doc.get(), &error));
  // The message has to name the element at fault, in quotes.
  EXPECT_NE(error.find(L"\"Sense\""), std::wstring::npos) << error;
  for (zcElement* e : {d.te, d.sense}) {
    EXPECT_FALSE(e->AllowsPCDATA());
    EXPECT_NE(e->FindAttributePCData(), nullptr);
  }
  // The first English entry is "bank", so its equivalent must still hold "oewer" in the attribute
  // and have no child.
  zcNode* t = d.en->GetEntry(0)->GetNthChildOfElementType(ELEMID_SENSE, 0)->GetNthChildOfElementType(ELEMID_TE, 0);
  EXPECT_EQ(t->GetNumChildren(), 0);
  EXPECT_STREQ(t->GetAttributeS(d.te->FindAttributePCData()), L"oewer");
  EXPECT_EQ(d.OrderKinds(0, d.te), teOrder);
  EXPECT_FALSE(d.doc->m_bDTDChanged);
}

}  // namespace
