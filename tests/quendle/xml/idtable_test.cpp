// The reader's tables of node IDs: dense bits for small IDs, hashing for the rest, one answer.
#include <gtest/gtest.h>

#include <set>

#include "quendle/xml/nativereader_internal.h"

namespace {

TEST(ReaderIDTables, SetAgreesWithStdSetAcrossTheDenseLimit) {
  zdxml::IDSet ids;
  std::set<long> ref;
  const long big = zdxml::IDSet::kDense;
  const long cases[] = {0, 1, 63, 64, 65, 4095, big - 1, big, big + 1, -1, -64, 4000000000L, 7, 64};
  for (long id : cases) {
    ids.Add(id);
    ref.insert(id);
  }
  for (long id : {64L, big, -1L}) {
    ids.Remove(id);
    ref.erase(id);
  }
  ids.Remove(123456);  // never added: nothing happens
  for (long probe = -70; probe < 5000; ++probe) ASSERT_EQ(ids.Has(probe), ref.count(probe) > 0) << probe;
  for (long probe : cases) EXPECT_EQ(ids.Has(probe), ref.count(probe) > 0) << probe;
}

TEST(ReaderIDTables, MapKeepsTheLastIDGivenToAFileID) {
  zdxml::IDMap map;
  map.Set(10, 10);   // kept its number
  map.Set(11, 500);  // renumbered
  map.Set(-3, 7);
  map.Set(zdxml::IDSet::kDense + 5, zdxml::IDSet::kDense + 5);
  EXPECT_EQ(map.Get(10), 10u);
  EXPECT_EQ(map.Get(11), 500u);
  EXPECT_EQ(map.Get(-3), 7u);
  EXPECT_EQ(map.Get(zdxml::IDSet::kDense + 5), (moID)(zdxml::IDSet::kDense + 5));
  EXPECT_EQ(map.Get(12), 0u);
  // A file ID read twice: the later ID wins, either way round.
  map.Set(10, 900);
  EXPECT_EQ(map.Get(10), 900u);
  map.Set(11, 11);
  EXPECT_EQ(map.Get(11), 11u);
}

}  // namespace
