#include "quendle/model/childarray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "quendle/model/node.h"

namespace {

// Fake child pointers: the list never dereferences its items.
zcNode* P(int i) { return reinterpret_cast<zcNode*>(static_cast<intptr_t>(0x1000 + i * 8)); }

std::vector<zcNode*> Items(const zcChildArray& a) { return std::vector<zcNode*>(a.begin(), a.end()); }

TEST(ChildArray, InsertEraseAndIterateAgreeWithAVector) {
  // Insert at the front, middle and end and erase likewise, across the pool's block sizes and
  // into blocks too large for the pool; every step must agree with std::vector.
  zcChildArray a;
  std::vector<zcNode*> v;
  unsigned seed = 7;
  for (int step = 0; step < 2000; ++step) {
    seed = seed * 1103515245u + 12345u;
    const bool grow = v.size() < 40 || (seed >> 16) % 3 != 0;
    if (grow) {
      size_t at = v.empty() ? 0 : (seed >> 8) % (v.size() + 1);
      a.insert(a.begin() + at, P(step));
      v.insert(v.begin() + at, P(step));
    } else {
      size_t at = (seed >> 8) % v.size();
      a.erase(a.begin() + at);
      v.erase(v.begin() + at);
    }
    ASSERT_EQ(a.size(), v.size());
    ASSERT_GE(a.capacity(), a.size());
  }
  EXPECT_EQ(Items(a), v);
  EXPECT_EQ(std::vector<zcNode*>(a.rbegin(), a.rend()), std::vector<zcNode*>(v.rbegin(), v.rend()));
  EXPECT_EQ(a.front(), v.front());
  EXPECT_EQ(a.back(), v.back());
  for (size_t i = 0; i < v.size(); ++i) ASSERT_EQ(a[i], v[i]);
  a.clear();
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a.begin(), a.end());
}

TEST(ChildArray, ALongListGrowsItsBlockAndKeepsEveryItem) {
  // A section's entries: the block outgrows the pool and the general allocator's small sizes and
  // is moved by growth many times.
  zcChildArray a;
  const int n = 300000;
  for (int i = 0; i < n; ++i) a.push_back(P(i));
  ASSERT_EQ(a.size(), (size_t)n);
  for (int i = 0; i < n; ++i) ASSERT_EQ(a[(size_t)i], P(i));
  a.insert(a.begin(), P(-1));
  EXPECT_EQ(a.front(), P(-1));
  EXPECT_EQ(a.back(), P(n - 1));
  EXPECT_EQ(a.size(), (size_t)n + 1);
}

TEST(ChildArray, ReserveKeepsItemsAndEmptyListHoldsNothing) {
  zcChildArray a;
  EXPECT_EQ(a.capacity(), 0u);
  EXPECT_EQ(a.data(), nullptr);
  EXPECT_EQ(a.begin(), a.end());
  for (int i = 0; i < 3; ++i) a.push_back(P(i));
  a.reserve(100);
  EXPECT_EQ(a.capacity(), 100u);
  a.reserve(10);  // never shrinks
  EXPECT_EQ(a.capacity(), 100u);
  EXPECT_EQ(Items(a), (std::vector<zcNode*>{P(0), P(1), P(2)}));
  zcNode** before = a.data();
  for (int i = 3; i < 100; ++i) a.push_back(P(i));
  EXPECT_EQ(a.data(), before);  // reserved room is used without a new block
  zcChildArray::iterator next = a.erase(a.end() - 1);
  EXPECT_EQ(next, a.end());
  EXPECT_EQ(a.size(), 99u);
}

TEST(ChildArray, OneChildNeedsNoBlockAndEveryStepBetweenAgrees) {
  zcChildArray a;
  a.reserve(1);
  EXPECT_EQ(a.HeapBytes(), 0u);
  zcChildArray::iterator it = a.insert(a.begin(), P(1));
  EXPECT_EQ(*it, P(1));
  EXPECT_EQ(a.HeapBytes(), 0u);  // held in the handle
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a.capacity(), 1u);
  EXPECT_EQ(a.front(), P(1));
  EXPECT_EQ(a.back(), P(1));
  EXPECT_EQ(Items(a), (std::vector<zcNode*>{P(1)}));
  EXPECT_EQ(std::vector<zcNode*>(a.rbegin(), a.rend()), (std::vector<zcNode*>{P(1)}));
  a[0] = P(2);  // written in place, as a sort or swap of children does
  EXPECT_EQ(a.front(), P(2));
  // A second child before or after the first moves both into a block, in order.
  it = a.insert(a.begin(), P(0));
  EXPECT_EQ(*it, P(0));
  EXPECT_GT(a.HeapBytes(), 0u);
  EXPECT_EQ(Items(a), (std::vector<zcNode*>{P(0), P(2)}));
  a.erase(a.begin());
  a.erase(a.begin());
  EXPECT_TRUE(a.empty());
  a.push_back(P(5));  // an emptied block is used again
  EXPECT_EQ(Items(a), (std::vector<zcNode*>{P(5)}));
  a.clear();
  EXPECT_EQ(a.HeapBytes(), 0u);
  a.push_back(P(3));
  zcChildArray::iterator after = a.erase(a.begin());
  EXPECT_EQ(after, a.end());
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a.data(), nullptr);
  a.push_back(P(4));
  a.insert(a.end(), P(6));  // after the only child
  EXPECT_EQ(Items(a), (std::vector<zcNode*>{P(4), P(6)}));
}

TEST(ChildArray, NodeTreeEditsKeepOrderAndParents) {
  // The node API over the list: ordered inserts, moves, swaps and removal by index.
  zcElementNode parent;
  std::vector<zcNode*> kids;
  for (int i = 0; i < 6; ++i) {
    kids.push_back(new zcElementNode);
    parent.AddChildLast(kids.back());
  }
  zcNode* front = new zcElementNode;
  parent.InsertChild(0, front);
  ASSERT_EQ(parent.GetNumChildren(), 7);
  EXPECT_EQ(parent.GetChild(0), front);
  EXPECT_TRUE(parent.MoveChild(0, 6));
  EXPECT_EQ(parent.GetChild(6), front);
  parent.SwopChildren(0, 5);
  EXPECT_EQ(parent.GetChild(0), kids[5]);
  EXPECT_EQ(parent.GetChild(5), kids[0]);
  parent.RemoveChildByIndex(6);
  EXPECT_EQ(front->GetParent(), nullptr);
  EXPECT_EQ(parent.FindIndex(front), -1);
  delete front;
  int i = 0;
  for (zcNode* c : parent.GetChildren()) {
    EXPECT_EQ(c->GetParent(), &parent);
    EXPECT_EQ(parent.FindIndex(c), i++);
  }
  EXPECT_EQ(parent.GetChild(6), nullptr);
  parent.DeleteAllChildren();
  EXPECT_EQ(parent.GetNumChildren(), 0);
}

}  // namespace
