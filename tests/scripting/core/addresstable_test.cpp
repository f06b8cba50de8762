// The gate's table of records per object address: records found again after other objects were
// forgotten and after the table grew, in place all along.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "scripting/core/addresstable.h"

namespace {

const void* Address(uint64_t n)
{
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(n));
}

TEST(AddressTable, RecordsAreFoundInPlaceAfterOthersAreForgottenAndTheTableGrows)
{
    // Random addresses (never read) at a load that makes probe chains; every third forgotten
    // between two rounds of look-ups, so chains run through forgotten slots.
    std::mt19937_64 random(7);
    zcAddressTable<int> table;
    std::map<const void*, int*> made;
    std::set<const void*> forgotten;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 700; ++i) {
            const void* object = Address((random() | 64) & ~uint64_t(7));
            bool added = false;
            int& record = table.Get(object, added);
            ASSERT_EQ(added, made.count(object) == 0);
            if (added) {
                record = static_cast<int>(made.size());
                made[object] = &record;
            }
        }
        int n = 0;
        for (const auto& [object, record] : made)
            if (!forgotten.count(object) && n++ % 3 == 0) {
                table.Erase(object);
                forgotten.insert(object);
            }
        for (const auto& [object, record] : made) {
            if (forgotten.count(object)) {
                EXPECT_EQ(table.Find(object), nullptr);
            } else {
                EXPECT_EQ(table.Find(object), record) << "round " << round;
                bool added = true;
                EXPECT_EQ(&table.Get(object, added), record);
                EXPECT_FALSE(added);
            }
        }
    }
    // A forgotten object asked for again gets a new record.
    const void* again = *forgotten.begin();
    bool added = false;
    int& fresh = table.Get(again, added);
    EXPECT_TRUE(added);
    EXPECT_NE(&fresh, made[again]);
    EXPECT_EQ(table.Find(again), &fresh);
    EXPECT_EQ(table.Find(Address(8)), nullptr);
}

}  // namespace
