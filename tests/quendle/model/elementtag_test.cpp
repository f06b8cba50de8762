// Element types stand in nodes as tags kept in the spare bits of the parent's address: a node reads
// back the element type and the parent it was given whatever bits the tag uses, a destroyed
// element type's tag reads as none, and threads asking for a tag at once agree on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "quendle/model/dtd.h"
#include "quendle/model/elementtag.h"
#include "quendle/model/node.h"

namespace {

using Elements = std::vector<std::unique_ptr<zcElement>>;

Elements MakeElements(size_t n) {
  Elements out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(std::make_unique<zcElement>(nullptr));
  return out;
}

TEST(ElementTag, ANodeKeepsItsParentAndElementTypeWhateverBitsTheTagUses) {
  // More element types than 16 bits count, so that tags reach the bits above the address.
  Elements elems = MakeElements(70000);
  std::vector<zcElement*> picked;
  for (auto& e : elems) {
    const uint32_t t = e->GetNodeTag();
    ASSERT_GT(t, 0u);
    ASSERT_LT(t, zdmodel::kMaxElementTags);
    ASSERT_EQ(zdmodel::ElementOfTag(t), e.get());
    // Low bits only, low bits all set, a multiple of 8, a tag above 16 bits with low bits set.
    if (t < 8 || (t & 7) == 7 || ((t & 7) == 0 && t < 64) || (t >= (1u << 16) && (t & 7) == 5 && picked.size() < 40))
      picked.push_back(e.get());
  }
  ASSERT_TRUE(std::any_of(picked.begin(), picked.end(), [](zcElement* e) { return e->GetNodeTag() >= (1u << 16); }));

  std::unique_ptr<zcNode> parent(new zcElementNode);
  std::unique_ptr<zcNode> other(new zcElementNode);
  parent->SetElement(picked.back(), false);
  for (size_t i = 0; i < picked.size(); ++i) {
    SCOPED_TRACE(picked[i]->GetNodeTag());
    zcNode* n = new zcElementNode;
    n->SetElement(picked[i], false);
    EXPECT_EQ(n->GetElement(), picked[i]);
    EXPECT_TRUE(n->IsElementNode());
    EXPECT_EQ(n->GetParent(), nullptr);
    parent->AddChildLast(n);
    EXPECT_EQ(n->GetParent(), parent.get());
    EXPECT_EQ(n->GetElement(), picked[i]);
    // A new element type while attached leaves the parent alone.
    zcElement* next = picked[(i + 1) % picked.size()];
    n->SetElement(next, false);
    EXPECT_EQ(n->GetParent(), parent.get());
    EXPECT_EQ(n->GetElement(), next);
    parent->RemoveChild(n);
    EXPECT_EQ(n->GetParent(), nullptr);
    EXPECT_EQ(n->GetElement(), next);
    other->AddChildLast(n);
    EXPECT_EQ(n->GetParent(), other.get());
    n->SetElement(nullptr, false);
    EXPECT_FALSE(n->IsElementNode());
    EXPECT_EQ(n->GetElement(), nullptr);
    EXPECT_EQ(n->GetParent(), other.get());
  }
  EXPECT_EQ(parent->GetElement(), picked.back());
  EXPECT_EQ(parent->GetNumChildren(), 0);
  EXPECT_EQ(other->GetNumChildren(), (int)picked.size());

  // A text node has no element type and keeps its parent as well.
  zcNode* text = zNewTextNode(L"bank");
  parent->AddChildLast(text);
  EXPECT_FALSE(text->IsElementNode());
  EXPECT_EQ(text->GetElement(), nullptr);
  EXPECT_EQ(text->GetParent(), parent.get());
}

TEST(ElementTag, ADestroyedElementTypesTagNoLongerReadsAsIt) {
  auto gone = std::make_unique<zcElement>(nullptr);
  const uint32_t t = gone->GetNodeTag();
  ASSERT_EQ(zdmodel::ElementOfTag(t), gone.get());
  EXPECT_EQ(gone->GetNodeTag(), t);  // the same tag for as long as it lives
  gone.reset();
  EXPECT_EQ(zdmodel::ElementOfTag(t), nullptr);
  // While tags never given remain, the next element type does not take it: a node still holding
  // the tag reads as no element type, not as the new one.
  auto next = std::make_unique<zcElement>(nullptr);
  EXPECT_NE(next->GetNodeTag(), t);
  EXPECT_EQ(zdmodel::ElementOfTag(next->GetNodeTag()), next.get());
  EXPECT_EQ(zdmodel::ElementOfTag(t), nullptr);
  // An element type never given a tag frees none.
  const uint32_t kept = next->GetNodeTag();
  { zcElement unused(nullptr); }
  EXPECT_EQ(zdmodel::ElementOfTag(kept), next.get());
  EXPECT_EQ(zdmodel::ElementOfTag(0), nullptr);
}

TEST(ElementTag, ThreadsAskingAtOnceAgreeOnEachTag) {
  Elements elems = MakeElements(2000);
  constexpr int kThreads = 6;
  std::vector<std::vector<uint32_t>> seen(kThreads, std::vector<uint32_t>(elems.size()));
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; ++k)
    threads.emplace_back([&, k] {
      ++ready;
      while (ready < kThreads) {
      }
      // Half the threads go forwards and half backwards, so that they meet on every element.
      for (size_t i = 0; i < elems.size(); ++i) {
        const size_t j = k % 2 ? elems.size() - 1 - i : i;
        seen[k][j] = elems[j]->GetNodeTag();
      }
    });
  for (auto& t : threads) t.join();
  std::set<uint32_t> distinct;
  for (size_t i = 0; i < elems.size(); ++i) {
    for (int k = 1; k < kThreads; ++k) ASSERT_EQ(seen[k][i], seen[0][i]) << i;
    EXPECT_EQ(zdmodel::ElementOfTag(seen[0][i]), elems[i].get());
    distinct.insert(seen[0][i]);
  }
  EXPECT_EQ(distinct.size(), elems.size());
}

}  // namespace
